// One file being restored, all or nothing. Its bytes are written under a
// temporary name in its folder and take the final name only once every byte
// was written and the file closed: a new name only if nothing took it
// meanwhile, an existing file in one step, keeping the old file's
// permission bits and, where the process may set them, its owner and group
// (on Windows its attributes and security). Whatever stops the run,
// no file is ever partial under its final name. Given up, it leaves
// nothing: the temporary file goes, if it is still the one this object
// made, and a file that stood there before is as it was. A link at the
// path is replaced, never written through, and the archive being read is
// never written.
#pragma once

#include "platform/platform.h"

#include <memory>
#include <string>
#include <vector>

namespace ekzip::unpacking {

// Why a restore failed: the file-error cause code (0 when none applies) and
// a few words.
struct RestoreFailure {
    int cause = 0;
    std::string reason;
};

class RestoredFile {
public:
    RestoredFile() = default;
    ~RestoredFile() { GiveUp(); }
    RestoredFile(const RestoredFile&) = delete;
    RestoredFile& operator=(const RestoredFile&) = delete;

    // Starts the file name in folder, which it keeps open until the file is
    // done; keep lists the files that must not be written (the archive
    // being read). False with failure() set.
    bool Begin(std::shared_ptr<const platform::OpenFolder> folder, const std::string& name,
               const std::vector<platform::FileId>& keep);
    bool IsOpen() const { return file_ != platform::kNoFile; }
    // Appends count bytes; false with failure() set.
    bool Write(const void* bytes, size_t count);
    // Closes the file and puts it in its place; false with failure() set,
    // and then nothing of it is left.
    bool Commit();
    // Removes what was made for the file, if anything.
    void GiveUp();

    // The folder the open file is to be named in; null when none is open.
    const std::shared_ptr<const platform::OpenFolder>& folder() const { return folder_; }
    const RestoreFailure& failure() const { return failure_; }
    // What the file could not keep of the one it replaces, in a few words,
    // or null; it is restored all the same.
    const char* note() const { return temporary_.note(); }

private:
    bool Fail(int cause, const char* reason);
    bool Fail(const platform::FileError& error, const char* reason);
    const char* TakenReason() const;

    std::shared_ptr<const platform::OpenFolder> folder_;
    platform::TempFile temporary_;
    std::string name_;
    platform::FileHandle file_ = platform::kNoFile;
    bool replacing_ = false; // something stood at the name when the file began
    RestoreFailure failure_;
};

} // namespace ekzip::unpacking
