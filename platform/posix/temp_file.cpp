// A restored file under a temporary name in its open folder until it takes
// its final name. A new file is unnamed (O_TMPFILE) where the file system
// and /proc allow, and linked under its name (linkat, which never replaces)
// once whole; else it has a temporary name and takes its own by renameat2
// with RENAME_NOREPLACE (linkat and unlinkat where the file system refuses
// that). A file that replaces another has a temporary name, keeps what the
// system lets it keep of the old one, and is renamed over it once its data
// is on its way to the disk.
#include "platform/platform.h"
#include "platform/posix/errno_cause.h"
#include "platform/posix/folder_guard.h"
#include "platform/replacing.h"
#include "platform/test_hooks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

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

// An unnamed file can be given a name through /proc, or by a process that
// may link any open file (AT_EMPTY_PATH); asked once.
bool CanNameUnnamedFiles() {
#ifdef O_TMPFILE
    static const bool can = access("/proc/self/fd", X_OK) == 0 || geteuid() == 0;
    return can;
#else
    return false;
#endif
}

FileId IdOf(const struct stat& info) {
    return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// Whether name in folder is the file id.
bool Holds(int folder, const std::string& name, const FileId& id) {
    struct stat info;
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(info) == id;
}

// Links the open unnamed file under name, never over anything.
int LinkUnnamed(int file, int folder, const std::string& name) {
    char own[40];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", file);
    int linked = linkat(AT_FDCWD, own, folder, name.c_str(), AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
    if (linked != 0 && errno == ENOENT) // no /proc here
        linked = linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH);
#endif
    return linked;
}

// Gives the new file made the owner, group and permission bits of the file
// it replaces, each only where it differs. Only a privileged process may
// give a file away: EPERM there is the system's answer for an ordinary user,
// who still keeps the group where it is one of theirs. The owner goes first,
// since a change of owner clears the set-id bits. A note of what could not
// be kept, or null.
const char* KeepWhatStood(int fd, const struct stat& made, const StandingFile& old) {
    const char* note = nullptr;
    if (made.st_uid != old.owner || made.st_gid != old.group) {
        if (fchown(fd, old.owner, old.group) != 0) {
            if (errno != EPERM)
                note =
                    "restored, but the owner and group of the file it replaced could not be kept";
            else if (made.st_gid != old.group &&
                     fchown(fd, static_cast<uid_t>(-1), old.group) != 0 && errno != EPERM)
                note = "restored, but the group of the file it replaced could not be kept";
        }
    }
    const bool fault = KeepFaultFor() != 0;
    if (fault || (made.st_mode & 0777) != old.permissions) {
        if (fault || fchmod(fd, old.permissions) != 0)
            note = "restored, but the permission bits of the file it replaced could not be kept";
    }
    return note;
}

} // namespace

FileHandle TempFile::Create(const OpenFolder& folder, const std::string& name,
                            const StandingFile& standing, FileError& error) {
    Remove();
    stopped_ = false;
    unnamed_ = false;
    note_ = nullptr;
    const bool replacing = standing.kind != PathKind::kMissing;
    const bool keeping = standing.kind == PathKind::kFile;
    replacing_ = replacing;
    const int at = static_cast<int>(folder.handle());
    GuardFolderWrite(folder, name); // the temporary goes beside it
    if (RemovalBegan()) {
        stopped_ = true;
        error = {kGenericCause, 0};
        return kNoFile;
    }
#ifdef O_TMPFILE
    if (!replacing && CanNameUnnamedFiles()) {
        std::string kept_name = name; // copied before opening: a failed copy leaks nothing
        int fd = openat(at, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
        struct stat info;
        if (fd >= 0 && fstat(fd, &info) == 0) {
            id_ = IdOf(info);
            unnamed_ = true;
            folder_ = &folder;
            name_ = std::move(kept_name);
            return fd;
        }
        if (fd >= 0)
            close(fd);
        // The file system has no unnamed files: a named one will do.
    }
#endif
    // Made with the old file's bits, so that a private file is never open to
    // others; the mask may still take some away.
    const mode_t creation_mode = keeping ? standing.permissions : 0666;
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
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creation_mode);
        struct stat info;
        if (fd >= 0 && fstat(fd, &info) == 0) {
            id_ = IdOf(info);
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
            if (keeping)
                note_ = KeepWhatStood(fd, info, standing);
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
            error.cause = kBadPath; // the folder went
        Forget();
        return kNoFile;
    }
    error = {kAccessDenied, EEXIST};
    Forget();
    return kNoFile;
}

TempFile::Placed TempFile::Place(FileHandle file, FileError& error) {
    const int at = static_cast<int>(folder_->handle());
    const int fd = static_cast<int>(file);
    try {
        GuardFolderWrite(*folder_, name_);
    } catch (...) { // the file is this object's to close from here on
        close(fd);
        Remove();
        throw;
    }
    if (RemovalBegan()) { // the process is ending: nothing takes a name now
        close(fd);
        Remove();
        stopped_ = true;
        error = {kGenericCause, 0};
        return Placed::kFailed;
    }
    if (unnamed_) {
        // Linked while open, whole: it has no other name to be renamed from.
        FileError refusal;
        const bool refused = RenameFaultFor(*folder_, name_, refusal);
        const bool linked = !refused && LinkUnnamed(fd, at, name_) == 0;
        const int code = errno;
        if (!CloseFile(file, error)) {
            if (linked && Holds(at, name_, id_))
                unlinkat(at, name_.c_str(), 0); // its own, and not whole
            Forget();
            return Placed::kNotClosed;
        }
        Forget();
        if (linked)
            return Placed::kPlaced;
        if (refused) {
            error = refusal;
            return Placed::kFailed;
        }
        if (code == EEXIST)
            return Placed::kTaken;
        errno = code;
        error = ErrnoFailure();
        return Placed::kFailed;
    }
    if (replacing_ && folder_->facts().written_back) {
        // Starts the new data on its way to the disk here, outside the
        // folder's lock: ext4 starts it inside a rename over a file, and
        // then finds it under way.
        sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    if (!CloseFile(file, error))
        return Placed::kNotClosed;
    if (RenameFaultFor(*folder_, name_, error))
        return Placed::kFailed;
    int placed;
    if (replacing_) {
        // A rename over the old file, never an exchange and a removal: ext4
        // writes the new data out inside a rename over a file, so that a
        // power cut leaves the old file or the new one, never an empty one.
        placed = renameat(at, temporary_.c_str(), at, name_.c_str());
    } else {
        placed = renameat2(at, temporary_.c_str(), at, name_.c_str(), RENAME_NOREPLACE);
        if (placed != 0 && NoExclusiveRename(errno)) {
            // A second name, then the temporary one goes: never over another.
            placed = linkat(at, temporary_.c_str(), at, name_.c_str(), 0);
            if (placed == 0)
                unlinkat(at, temporary_.c_str(), 0);
            else if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP)
                placed = RenameUnlessTaken(at, temporary_, name_);
        }
    }
    if (placed == 0) {
        Forget();
        return Placed::kPlaced;
    }
    if (errno == EEXIST && !replacing_)
        return Placed::kTaken;
    error = ErrnoFailure();
    return Placed::kFailed;
}

void TempFile::Remove() {
    if (!Held()) {
        Forget();
        return;
    }
    // Only the file this object made: never one that took its name since.
    if (folder_ && TakeBack(*entry_)) {
        const int at = static_cast<int>(folder_->handle());
        if (Holds(at, temporary_, id_))
            unlinkat(at, temporary_.c_str(), 0);
    }
    Forget();
}

void TempFile::Forget() {
    if (entry_ && TakeBack(*entry_))
        ReleasePendingEntry(*entry_);
    entry_ = nullptr;
    folder_ = nullptr;
    unnamed_ = false;
}

} // namespace ekzip::platform
