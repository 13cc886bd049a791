#include "platform/fuzz_guard.h"
#include "platform/platform.h"
#include "platform/posix/errno_cause.h"
#include "platform/replacing.h"
#include "platform/test_hooks.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ekzip::platform {

namespace {

// The process id, asked once and again in a forked child, which would
// otherwise draw its parent's names.
std::atomic<uint32_t> process_id{0};

void TakeProcessId() {
    process_id.store(static_cast<uint32_t>(getpid()), std::memory_order_relaxed);
}

uint32_t ProcessId() {
    static const bool taken =
        (TakeProcessId(), pthread_atfork(nullptr, nullptr, TakeProcessId), true);
    (void)taken;
    return process_id.load(std::memory_order_relaxed);
}

} // namespace

// Different in every process and every call, so that concurrent runs never
// race for one name; O_EXCL settles the rare clash.
// Safe on several threads at once: the seed is taken once, the counter is
// atomic.
uint32_t RandomPart() {
    static const uint32_t seed = std::random_device()();
    static std::atomic<uint32_t> counter{0};
    return seed ^ (ProcessId() * 2654435761u) ^ (++counter * 0x9E3779B9u);
}

namespace {

// The permission bits of the file being replaced, so that a private archive
// stays private; 0 when there is none.
mode_t KeptPermissions(const std::string& final_path) {
    struct stat info;
    if (lstat(final_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return info.st_mode & 0777;
}

bool SyncPath(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool CheckReplaceable(const std::string& final_path, FileError& error) {
    if (!PathExists(final_path))
        return true;
    FileHandle file =
        OpenFile(final_path, Access::kWrite, Share::kDenyNone, Creation::kOpenExisting, error);
    CloseFile(file);
    return file != kNoFile;
}

FileHandle CreateReplacement(const std::string& final_path, std::string& replacement_path,
                             PendingReplacement& pending, FileError& error) {
    GuardFuzzWrite(final_path, false); // the replacement goes beside it
    pending.Forget();
    const mode_t kept = KeptPermissions(final_path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = ReplacementPath(final_path, RandomPart());
        if (!AnnounceReplacement(pending, path)) {
            error = {kGenericCause, 0}; // the process is being stopped
            return kNoFile;
        }
        // From the open to the end of the creation nothing allocates or
        // locks: an interruption on another thread waits for this step.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        const int code = errno;
        if (fd >= 0)
            RunReplacementCreatedHook(final_path);
        if (!EndReplacement(pending, fd >= 0)) { // an interruption began meanwhile
            if (fd >= 0) {
                close(fd);
                unlink(path.c_str());
            }
            error = {kGenericCause, 0};
            return kNoFile;
        }
        if (fd >= 0) {
            if (kept != 0)
                fchmod(fd, kept);
            replacement_path = std::move(path);
            return fd;
        }
        if (code == EEXIST || code == EINTR)
            continue;
        errno = code;
        error = ErrnoFailure();
        if (code == ENOENT)
            error.cause = kBadPath; // the folder is missing
        pending.Forget();
        return kNoFile;
    }
    error = {kAccessDenied, EEXIST};
    pending.Forget();
    return kNoFile;
}

bool RenameReplacing(const std::string& replacement_path, const std::string& final_path, bool sync,
                     FileError& error) {
    GuardFuzzWrite(replacement_path, false);
    GuardFuzzWrite(final_path, false);
    // Made before the rename: nothing may fail once the archive is replaced.
    const std::string folder = sync ? FolderOf(final_path) : std::string();
    if (sync && !SyncPath(replacement_path, O_RDONLY)) {
        error = ErrnoFailure();
        return false;
    }
    if (RenameFaultFor(final_path, error))
        return false;
    if (rename(replacement_path.c_str(), final_path.c_str()) != 0) {
        error = ErrnoFailure();
        return false;
    }
    // The new name is durable only once the folder is; its failure leaves
    // a whole file either way.
    if (sync)
        SyncPath(folder, O_RDONLY | O_DIRECTORY);
    return true;
}

const std::intptr_t kNoPendingFolder = AT_FDCWD;

// Unguarded: the fuzz fence is not async-signal-safe, and the name is a
// temporary one, checked when it was created. fstatat and unlinkat are
// async-signal-safe.
bool RemoveFileFromSignal(const PendingEntry& entry) {
    const int folder = static_cast<int>(entry.folder);
    if (entry.check_id) {
        struct stat info;
        if (fstatat(folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            static_cast<uint64_t>(info.st_dev) != entry.id.device ||
            static_cast<uint64_t>(info.st_ino) != entry.id.inode)
            return false; // no longer the file this run made
    }
    return unlinkat(folder, entry.name.c_str(), 0) == 0;
}

bool RemoveFreshFileFromSignal(const PendingEntry& entry) {
    const int folder = static_cast<int>(entry.folder);
    struct stat info;
    if (fstatat(folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_size != 0 || info.st_nlink != 1)
        return false;
    return unlinkat(folder, entry.name.c_str(), 0) == 0;
}

std::uintptr_t ThisThreadTag() {
    return static_cast<std::uintptr_t>(pthread_self());
}

void PauseFromSignal() {
    timespec pause{0, 100000};
    nanosleep(&pause, nullptr);
}

} // namespace ekzip::platform
