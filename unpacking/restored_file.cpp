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

namespace {

// Why a file may not be restored over what stands at its name, or null.
const char* RefusalOf(const platform::StandingFile& standing,
                      const std::vector<platform::FileId>& keep) {
    switch (standing.kind) {
    case platform::PathKind::kMissing:
    case platform::PathKind::kLink: // the link itself is replaced
        return nullptr;
    case platform::PathKind::kFolder:
        return "a folder stands in its place";
    case platform::PathKind::kOther:
        return "something that is not a file stands in its place";
    case platform::PathKind::kFile:
        if (std::find(keep.begin(), keep.end(), standing.id) != keep.end())
            return "it is the archive being read";
        if (!standing.writable)
            return "the file there is read-only";
        return nullptr;
    }
    return nullptr;
}

} // namespace

bool RestoredFile::Begin(std::shared_ptr<const platform::OpenFolder> folder,
                         const std::string& name, const std::vector<platform::FileId>& keep) {
    GiveUp();
    folder_ = std::move(folder);
    failure_ = RestoreFailure();
    name_ = name;
    // A folder this run made was empty then: whatever came to stand at the
    // name since, placing the file finds and refuses, so it is not looked at.
    const platform::StandingFile standing = folder_->facts().made_empty
                                                ? platform::StandingFile()
                                                : platform::LookAtFileIn(*folder_, name);
    if (const char* refusal = RefusalOf(standing, keep))
        return Fail(CFileException::accessDenied, refusal);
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
        return Fail(CFileException::accessDenied, TakenReason());
    case platform::TempFile::Placed::kNotClosed:
        return Fail(error, "cannot be closed");
    case platform::TempFile::Placed::kFailed:
        break;
    }
    if (temporary_.Stopped())
        return Fail(CFileException::genericException, "the run is being stopped");
    return Fail(error, replacing_ ? "cannot replace the file there" : "cannot be put in its place");
}

// In a folder this run made, the name was not looked at before the file
// began: a folder or something else standing there is told as such.
const char* RestoredFile::TakenReason() const {
    if (folder_ && folder_->facts().made_empty) {
        const platform::StandingFile standing = platform::LookAtFileIn(*folder_, name_);
        if (standing.kind == platform::PathKind::kFolder ||
            standing.kind == platform::PathKind::kOther)
            return RefusalOf(standing, {});
    }
    return "another file took its place while it was restored";
}

void RestoredFile::GiveUp() {
    if (file_ != platform::kNoFile)
        platform::CloseFile(file_);
    file_ = platform::kNoFile;
    temporary_.Remove(); // what this object made, and only that
    folder_.reset();
}

} // namespace ekzip::unpacking
