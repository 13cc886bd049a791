// A restored file under a temporary name in its open folder until it takes
// its final name: renameat2 with RENAME_NOREPLACE for a new name (linkat and
// unlinkat where the file system refuses that), renameat over an old one.
#include "platform/platform.h"
#include "platform/posix/errno_cause.h"
#include "platform/posix/folder_guard.h"
#include "platform/replacing.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

constexpr int kGenericCause = 1;
constexpr int kBadPathCause = 3;
constexpr int kAccessDeniedCause = 5;

// The permission bits of the file at name, so that a private file stays
// private; 0 when there is none.
mode_t KeptPermissions(int folder, const std::string& name) {
    struct stat info;
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return info.st_mode & 0777;
}

// How a file system that has no renameat2 flags, or no such call, says so.
bool NoExclusiveRename(int code) {
    return code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP;
}

// For a file system with neither an exclusive rename nor hard links: the
// name is looked at just before the rename, which leaves a short window.
int RenameUnlessTaken(int at, const std::string& from, const std::string& to) {
    struct stat info;
    if (fstatat(at, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(at, from.c_str(), at, to.c_str());
}

} // namespace

FileHandle TempFile::Create(const OpenFolder& folder, const std::string& name, bool like_existing,
                            FileError& error) {
    Remove();
    stopped_ = false;
    const int at = static_cast<int>(folder.handle());
    GuardFolderWrite(folder, name); // the temporary goes beside it
    const mode_t kept = like_existing ? KeptPermissions(at, name) : 0;
    PendingEntry& entry = ClaimPendingEntry();
    entry_ = &entry;
    entry.folder = at;
    entry.check_id = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = TemporaryName(name, RandomPart());
        entry.name = temporary_;
        // Named before it exists: an interruption from now on removes it
        // once made, and nothing is made once an interruption began.
        if (!AnnounceCreation(entry)) {
            Forget();
            stopped_ = true;
            error = {kGenericCause, 0};
            return kNoFile;
        }
        int fd = openat(at, temporary_.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        struct stat info;
        if (fd >= 0 && fstat(fd, &info) == 0) {
            id_ = FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
            entry.id = id_;
            entry.check_id = true;
            if (!EndCreation(entry, true)) { // an interruption began meanwhile
                close(fd);
                unlinkat(at, temporary_.c_str(), 0);
                entry_ = nullptr; // the interruption's now
                stopped_ = true;
                error = {kGenericCause, 0};
                return kNoFile;
            }
            folder_ = &folder;
            name_ = name;
            if (kept != 0)
                fchmod(fd, kept);
            return fd;
        }
        const int code = errno;
        if (fd >= 0) { // made, but its identity cannot be read: not kept
            close(fd);
            unlinkat(at, temporary_.c_str(), 0);
        }
        if (!EndCreation(entry, false)) {
            entry_ = nullptr;
            stopped_ = true;
            error = {kGenericCause, 0};
            return kNoFile;
        }
        if (code == EEXIST || code == EINTR)
            continue;
        errno = code;
        error = ErrnoFailure();
        if (code == ENOENT)
            error.cause = kBadPathCause; // the folder went: a bad path
        Forget();
        return kNoFile;
    }
    error = {kAccessDeniedCause, EEXIST};
    Forget();
    return kNoFile;
}

TempFile::Placed TempFile::PlaceAsNew(FileError& error) {
    const int at = static_cast<int>(folder_->handle());
    GuardFolderWrite(*folder_, name_);
    int placed = renameat2(at, temporary_.c_str(), at, name_.c_str(), RENAME_NOREPLACE);
    if (placed != 0 && NoExclusiveRename(errno)) {
        // A second name, then the temporary one goes: never over another.
        placed = linkat(at, temporary_.c_str(), at, name_.c_str(), 0);
        if (placed == 0)
            unlinkat(at, temporary_.c_str(), 0);
        else if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP)
            placed = RenameUnlessTaken(at, temporary_, name_);
    }
    if (placed == 0) {
        Forget();
        return Placed::kPlaced;
    }
    if (errno == EEXIST)
        return Placed::kTaken;
    error = ErrnoFailure();
    return Placed::kFailed;
}

bool TempFile::PlaceOver(FileError& error) {
    const int at = static_cast<int>(folder_->handle());
    GuardFolderWrite(*folder_, name_);
    if (renameat(at, temporary_.c_str(), at, name_.c_str()) != 0) {
        error = ErrnoFailure();
        return false;
    }
    Forget();
    return true;
}

void TempFile::Remove() {
    if (!Held())
        return;
    if (folder_ && TakeBack(*entry_)) {
        const int at = static_cast<int>(folder_->handle());
        struct stat info;
        // Only the file this object made: never one that took its name since.
        if (fstatat(at, temporary_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            static_cast<uint64_t>(info.st_dev) == id_.device &&
            static_cast<uint64_t>(info.st_ino) == id_.inode)
            unlinkat(at, temporary_.c_str(), 0);
    }
    Forget();
}

void TempFile::Forget() {
    if (entry_ && TakeBack(*entry_))
        ReleasePendingEntry(*entry_);
    entry_ = nullptr;
    folder_ = nullptr;
}

} // namespace ekzip::platform
