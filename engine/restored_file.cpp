/*
 * Begin creates the file in place or a temporary beside what stands there, Write appends to it,
 * and Commit closes it and renames the temporary if there is one. Every failure goes through Fail,
 * which notes the reason and then calls GiveUp, so the object is empty again and can begin another
 * file. The fields made_ and temporary_ together tell GiveUp what to remove, and a successful
 * Commit resets both so that the destructor leaves the finished file alone.
 */
#include "engine/restored_file.h"

#include "framework/exceptions.h"

#include <algorithm>

namespace ekzip::engine {

namespace {

constexpr int kAccessDenied = CFileException::accessDenied;

} // namespace

// The creation guard lives until the new file is recorded, which makes both one step. A true
// result only means that creating was allowed: callers must still look at made_.
template <class Create> bool RestoredFile::MakeRecorded(Create create, platform::FileError& error) {
    platform::PendingCreation creation;
    if (!creation.Allowed())
        return Fail(CFileException::genericException, "the run is being stopped");
    file_ = create(error);
    made_ = file_ != platform::kNoFile;
    // MadePath relies on create having filled temporary_ already when a temporary was made.
    if (made_)
        Hold(MadePath()); // an interrupted run removes it
    return true;
}

void RestoredFile::Hold(const std::string& made) {
    if (on_worker_)
        pending_slot_ = platform::HoldPendingFile(made.c_str());
    else
        platform::SetPendingReplacement(made.c_str());
}

void RestoredFile::Release() {
    if (on_worker_)
        platform::ReleasePendingFile(pending_slot_);
    else
        platform::SetPendingReplacement(nullptr);
    pending_slot_ = platform::kNoPendingSlot;
}

bool RestoredFile::Fail(int cause, const char* reason) {
    failure_.cause = cause;
    failure_.reason = reason;
    // Leaves failure_ as it is, so the reason outlasts the cleanup.
    GiveUp();
    return false;
}

bool RestoredFile::Fail(const platform::FileError& error, const char* reason) {
    return Fail(error.cause, reason);
}

bool RestoredFile::OpenTemporaryBeside() {
    platform::FileError error;
    auto create = [this](platform::FileError& failure) {
        return platform::CreateReplacement(path_, temporary_, failure);
    };
    if (!MakeRecorded(create, error))
        return false;
    if (!made_) {
        // Cleared so that MadePath does not go on naming a temporary that was never made.
        temporary_.clear();
        return Fail(error, "cannot be created");
    }
    return true;
}

bool RestoredFile::Begin(const std::string& path, const std::vector<platform::FileId>& keep) {
    // Must come before path_ changes, or the removal of an earlier unfinished file would go to the
    // new path.
    GiveUp();
    path_ = path;
    failure_ = RestoreFailure();
    // Most paths are new: the exclusive creation is tried first, and only
    // when something stands there is it looked at.
    platform::FileError error;
    auto create = [&path](platform::FileError& failure) {
        return platform::CreateNewFile(path, failure);
    };
    if (!MakeRecorded(create, error))
        return false;
    if (made_)
        return true;
    switch (platform::GetPathKind(path)) {
    // Nothing stands in the way, so the error of the first creation is the one to report.
    case platform::PathKind::kMissing:
        return Fail(error, "cannot be created");
    case platform::PathKind::kFolder:
        return Fail(kAccessDenied, "a folder stands in its place");
    case platform::PathKind::kOther:
        return Fail(kAccessDenied, "something that is not a file stands in its place");
    case platform::PathKind::kFile: {
        // Compared by file id rather than by path, so the archive is recognised under another
        // spelling too.
        std::optional<platform::FileId> id = platform::GetOwnFileId(path);
        if (id && std::find(keep.begin(), keep.end(), *id) != keep.end())
            return Fail(kAccessDenied, "it is the archive being read");
        // A rename need not open the old file for writing, so a read-only one has to be refused
        // here.
        if (!platform::CanWriteFile(path))
            return Fail(kAccessDenied, "the file there is read-only");
        return OpenTemporaryBeside();
    }
    case platform::PathKind::kLink:
        return OpenTemporaryBeside(); // the link itself is replaced
    }
    return false;
}

bool RestoredFile::Write(const void* bytes, size_t count) {
    platform::FileError error;
    if (count == 0 || platform::WriteFile(file_, bytes, count, error))
        return true;
    return Fail(error, error.cause == 13 ? "the disk is full" : "cannot be written");
}

bool RestoredFile::Commit() {
    platform::FileError error;
    platform::FileHandle file = file_;
    // Forgotten before the close, or GiveUp would close the same handle again when the close
    // fails.
    file_ = platform::kNoFile;
    if (!platform::CloseWrittenFile(file, error))
        return Fail(error, "cannot be closed");
    // A file made in place has no temporary name and needs no rename.
    if (!temporary_.empty() && !platform::RenameReplacing(temporary_, path_, false, error))
        return Fail(error, "cannot replace the file there");
    // From here the file is finished, and neither an interrupted run nor GiveUp may remove it.
    Release();
    made_ = false;
    temporary_.clear();
    return true;
}

void RestoredFile::GiveUp() {
    // Closed before the removal below, since Windows may refuse to delete an open file.
    if (file_ != platform::kNoFile)
        platform::CloseFile(file_);
    file_ = platform::kNoFile;
    // What this object made, and only that, goes.
    if (made_) {
        Release();
        platform::RemoveFile(MadePath());
    }
    made_ = false;
    temporary_.clear();
}

} // namespace ekzip::engine
