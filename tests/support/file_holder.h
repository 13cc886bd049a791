// Keeps a file open for reading while denying others the right to write, as
// another program holding a project file would.
#pragma once

#include "platform/platform.h"

#include <string>

namespace ekzip::testing {

class FileHolder {
public:
    explicit FileHolder(const std::string& path) {
        platform::FileError error;
        file_ = platform::OpenFile(path, platform::Access::kRead, platform::Share::kDenyWrite,
                                   platform::Creation::kOpenExisting, error);
    }
    ~FileHolder() {
        if (file_ != platform::kNoFile)
            platform::CloseFile(file_);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    bool holding() const { return file_ != platform::kNoFile; }

private:
    platform::FileHandle file_;
};

} // namespace ekzip::testing
