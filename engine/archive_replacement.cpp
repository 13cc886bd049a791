/*
 * Builds a new archive in a file beside the old one's role and puts it in place only when
 * complete. The constructor checks the target, creates the replacement file and registers its path
 * as pending; the caller writes through file_, then calls Commit to rename it over archive_path_.
 * Without a successful Commit, the destructor or Fail removes the replacement and the old archive
 * stays.
 */
#include "engine/archive_replacement.h"

#include "engine/ekzip_engine.h"
#include "platform/platform.h"

namespace platform = ekzip::platform;

namespace ekzip::engine {

ArchiveReplacement::ArchiveReplacement(const CString& archive_path) : archive_path_(archive_path) {
    platform::FileError error;
    // An archive that cannot be written is refused before any work, as when
    // it was written in place: a read-only archive stays read-only.
    if (!platform::CheckReplaceable(archive_path_.str(), error))
        Fail(error.cause, error.os_error);
    platform::FileHandle handle = platform::kNoFile;
    {
        // The guard's scope spans both creation and registration, so the new file's path is
        // registered before the guard ends.
        platform::PendingCreation creation;
        if (!creation.Allowed())
            Fail(CFileException::genericException, 0); // the process is being stopped
        handle = platform::CreateReplacement(archive_path_.str(), replacement_path_, error);
        if (handle != platform::kNoFile)
            platform::SetPendingReplacement(replacement_path_.c_str());
    }
    if (handle == platform::kNoFile)
        Fail(error.cause, error.os_error);
    // A constructor that throws gets no destructor call, so the handle, the file and the
    // registration are undone here.
    try {
        file_.emplace(handle, archive_path_.GetString());
    } catch (...) {
        platform::CloseFile(handle);
        platform::RemoveFile(replacement_path_);
        platform::SetPendingReplacement(nullptr);
        throw;
    }
}

ArchiveReplacement::~ArchiveReplacement() {
    if (committed_ || replacement_path_.empty())
        return;
    if (file_)
        file_->Abort();
    platform::RemoveFile(replacement_path_);
    platform::SetPendingReplacement(nullptr);
}

void ArchiveReplacement::Commit(bool sync) {
    // Closed before the rename; if closing throws, committed_ is still false and the destructor
    // cleans up.
    file_->Close();
    platform::FileError error;
    if (!platform::RenameReplacing(replacement_path_, archive_path_.str(), sync, error))
        Fail(error.cause, error.os_error);
    committed_ = true;
    platform::SetPendingReplacement(nullptr);
}

void ArchiveReplacement::Fail(int cause, long os_error) {
    if (!replacement_path_.empty()) {
        if (file_)
            file_->Abort();
        platform::RemoveFile(replacement_path_);
        platform::SetPendingReplacement(nullptr);
        // The empty path tells the destructor that the cleanup is already done.
        replacement_path_.clear();
    }
    AfxThrowFileException(cause, os_error, archive_path_.GetString());
}

bool SyncArchives(int mode) {
    return (mode & ModeSyncArchive) != 0;
}

} // namespace ekzip::engine
