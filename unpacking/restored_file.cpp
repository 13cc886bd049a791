#include "unpacking/restored_file.h"

#include <ekzip/framework/exceptions.h>

#include <algorithm>
#include <utility>

namespace ekzip::unpacking {

bool RestoredFile::Fail(int cause, const char* reason) {
    failure_.cause = cause;
    failure_.reason = reason;
    GiveUp();
    return false;
}

bool RestoredFile::Fail(const platform::FileError& error, const char* reason) {
    return Fail(error.cause, reason);
}

bool RestoredFile::Begin(std::shared_ptr<const platform::OpenFolder> folder,
                         const std::string& name, const std::vector<platform::FileId>& keep) {
    GiveUp();
    folder_ = std::move(folder);
    failure_ = RestoreFailure();
    const platform::StandingFile standing = platform::LookAtFileIn(*folder_, name);
    switch (standing.kind) {
    case platform::PathKind::kMissing:
    case platform::PathKind::kLink: // the link itself is replaced
        break;
    case platform::PathKind::kFolder:
        return Fail(CFileException::accessDenied, "a folder stands in its place");
    case platform::PathKind::kOther:
        return Fail(CFileException::accessDenied,
                    "something that is not a file stands in its place");
    case platform::PathKind::kFile:
        if (std::find(keep.begin(), keep.end(), standing.id) != keep.end())
            return Fail(CFileException::accessDenied, "it is the archive being read");
        if (!standing.writable)
            return Fail(CFileException::accessDenied, "the file there is read-only");
        break;
    }
    replacing_ = standing.kind != platform::PathKind::kMissing;
    platform::FileError error;
    file_ = temporary_.Create(*folder_, name, standing, error);
    if (file_ != platform::kNoFile)
        return true;
    if (temporary_.Stopped())
        return Fail(CFileException::genericException, "the run is being stopped");
    return Fail(error, "cannot be created");
}

bool RestoredFile::Write(const void* bytes, size_t count) {
    platform::FileError error;
    if (count == 0 || platform::WriteFile(file_, bytes, count, error))
        return true;
    return Fail(error,
                error.cause == CFileException::diskFull ? "the disk is full" : "cannot be written");
}

// A name that was free when the file began is taken only while it is still
// free: a file that another run put there meanwhile stays, and this entry
// fails (the caller had no say about that file).
bool RestoredFile::Commit() {
    platform::FileError error;
    platform::FileHandle file = std::exchange(file_, platform::kNoFile);
    switch (temporary_.Place(file, error)) {
    case platform::TempFile::Placed::kPlaced:
        folder_.reset();
        return true;
    case platform::TempFile::Placed::kTaken:
        return Fail(CFileException::accessDenied,
                    "another file took its place while it was restored");
    case platform::TempFile::Placed::kNotClosed:
        return Fail(error, "cannot be closed");
    case platform::TempFile::Placed::kFailed:
        break;
    }
    if (temporary_.Stopped())
        return Fail(CFileException::genericException, "the run is being stopped");
    return Fail(error, replacing_ ? "cannot replace the file there" : "cannot be put in its place");
}

void RestoredFile::GiveUp() {
    if (file_ != platform::kNoFile)
        platform::CloseFile(file_);
    file_ = platform::kNoFile;
    temporary_.Remove(); // what this object made, and only that
    folder_.reset();
}

} // namespace ekzip::unpacking
