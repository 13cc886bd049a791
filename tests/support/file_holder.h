// Keeps a file open as another program would. By default as a program that
// writes it holds it: no reader may lock it beside (an exclusive lock where
// sharing is an advisory lock), yet the file can still be copied (on
// Windows the holder lets others read and denies them the right to write).
#pragma once

#include "platform/platform.h"

#include <string>

namespace ekzip::testing {

constexpr platform::Share kWriterShare =
    platform::kAdvisorySharing ? platform::Share::kExclusive : platform::Share::kDenyWrite;

class FileHolder {
public:
    explicit FileHolder(const std::string& path, platform::Share share = kWriterShare) {
        platform::FileError error;
        file_ = platform::OpenFile(path, platform::Access::kRead, share,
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
