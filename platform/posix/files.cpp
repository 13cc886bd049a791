#include "platform/fuzz_guard.h"
#include "platform/platform.h"
#include "platform/posix/deep_path.h"
#include "platform/posix/errno_cause.h"
#include "platform/test_hooks.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

int OpenFlagsOf(Access access, Creation creation) {
    // O_NONBLOCK lets the open of a named pipe or a device return at once;
    // anything but a regular file is then refused.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (access) {
    case Access::kRead:
        flags |= O_RDONLY;
        break;
    case Access::kWrite:
        flags |= O_WRONLY;
        break;
    case Access::kReadWrite:
        flags |= O_RDWR;
        break;
    }
    // Truncation waits until the sharing rule has been checked, so a file
    // that another opener holds is never cut.
    if (creation != Creation::kOpenExisting)
        flags |= O_CREAT;
    return flags;
}

// Sharing is an advisory lock on the new descriptor: exclusive openers take
// it exclusively, those that deny someone take it shared, deny-none openers
// take none.
bool TakeShareLock(int fd, Share share, FileError& error) {
    if (share == Share::kDenyNone)
        return true;
    int operation = (share == Share::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (flock(fd, operation) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            error = {kSharingViolation, EWOULDBLOCK};
            return false;
        }
        // A file system without locks still opens the file.
        return true;
    }
    return true;
}

// A missing folder on the way is a bad path, not a missing file: the
// caller learns which part of the path to fix.
FileError OpenFailure(const std::string& path) {
    FileError failure = ErrnoFailure();
    if (failure.os_error == ENOENT) {
        size_t slash = path.rfind('/');
        struct stat parent;
        if (slash != std::string::npos && slash > 0 &&
            stat(path.substr(0, slash).c_str(), &parent) != 0)
            failure.cause = kBadPath;
    }
    return failure;
}

FileState StateOf(const struct stat& info) {
    return FileState{static_cast<uint64_t>(info.st_size), static_cast<int64_t>(info.st_ctim.tv_sec),
                     static_cast<int64_t>(info.st_ctim.tv_nsec)};
}

void CloseDescriptor(int fd) {
    int saved = errno;
    close(fd);
    errno = saved;
}

} // namespace

FileHandle OpenFile(const std::string& path, Access access, Share share, Creation creation,
                    FileError& error, std::optional<FileState>* opened) {
    if (opened)
        opened->reset();
    if (access != Access::kRead || creation != Creation::kOpenExisting)
        GuardFuzzWrite(path, true);
    if (OpenFaultFor(path, error))
        return kNoFile;
    // A path of any length opens, relative to the folders on its way.
    DeepPath deep(path);
    int fd = -1;
    if (deep.ok()) {
        do
            fd = openat(deep.folder(), deep.rest(), OpenFlagsOf(access, creation), 0666);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        error = OpenFailure(path);
        return kNoFile;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        error = ErrnoFailure();
        CloseDescriptor(fd);
        return kNoFile;
    }
    // A folder is not a file, as on systems where opening one fails; nor is
    // a pipe, a socket or a device, whose reads could wait or never end.
    if (!S_ISREG(info.st_mode)) {
        error = {kAccessDenied, S_ISDIR(info.st_mode) ? EISDIR : EINVAL};
        CloseDescriptor(fd);
        return kNoFile;
    }
    // O_NONBLOCK stays: it only kept the open of a pipe from waiting, and
    // reads and writes of a regular file never wait on it.
    if (!TakeShareLock(fd, share, error)) {
        CloseDescriptor(fd);
        return kNoFile;
    }
    if (creation == Creation::kCreateAlways && ftruncate(fd, 0) != 0) {
        error = ErrnoFailure();
        CloseDescriptor(fd);
        return kNoFile;
    }
    // The state comes from before the sharing lock, so at worst it is older
    // than the file once opened: a change check against it can only see a
    // change sooner, never miss one.
    if (opened && creation != Creation::kCreateAlways)
        *opened = StateOf(info);
    RunOpenedHook(path);
    NoteFileOpened(path, fd);
    return fd;
}

namespace {

// Runs one read until a signal no longer interrupts it, and reports it.
template <class Read> bool ReadRetried(Read read_once, size_t& done, FileError& error) {
    ssize_t got;
    do
        got = read_once();
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        error = ErrnoFailure();
        done = 0;
        return false;
    }
    done = static_cast<size_t>(got);
    return true;
}

} // namespace

bool ReadFile(FileHandle file, void* buffer, size_t count, size_t& done, FileError& error) {
    return ReadRetried([&] { return read(static_cast<int>(file), buffer, count); }, done, error);
}

bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, size_t count, size_t& done,
                FileError& error) {
    if (ReadFaultFor(file, offset, count, error)) {
        done = 0;
        return false;
    }
    return ReadRetried(
        [&] { return pread(static_cast<int>(file), buffer, count, static_cast<off_t>(offset)); },
        done, error);
}

bool WriteFile(FileHandle file, const void* buffer, size_t count, FileError& error) {
    const char* from = static_cast<const char*>(buffer);
    const size_t wanted = count;
    count = WritableBytes(count); // what a test's budget lets through
    NoteFileWritten(file);
    while (count > 0) {
        ssize_t put = write(static_cast<int>(file), from, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            error = ErrnoFailure();
            return false;
        }
        if (put == 0) {
            error = {kDiskFull, ENOSPC}; // nothing more fits
            return false;
        }
        from += put;
        count -= static_cast<size_t>(put);
    }
    if (from - static_cast<const char*>(buffer) < static_cast<ptrdiff_t>(wanted)) {
        error = {kDiskFull, ENOSPC};
        return false;
    }
    return true;
}

bool SeekFile(FileHandle file, int64_t offset, SeekFrom from, uint64_t& position,
              FileError& error) {
    int whence = from == SeekFrom::kCurrent ? SEEK_CUR
                 : from == SeekFrom::kEnd   ? SEEK_END
                                            : SEEK_SET;
    off_t reached = lseek(static_cast<int>(file), static_cast<off_t>(offset), whence);
    if (reached < 0) {
        error = ErrnoFailure();
        if (errno == EINVAL)
            error.cause = kBadSeek; // before the start
        return false;
    }
    position = static_cast<uint64_t>(reached);
    return true;
}

bool GetFileLength(FileHandle file, uint64_t& length, FileError& error) {
    struct stat info;
    if (fstat(static_cast<int>(file), &info) != 0) {
        error = ErrnoFailure();
        return false;
    }
    length = static_cast<uint64_t>(info.st_size);
    return true;
}

std::optional<FileState> GetFileState(FileHandle file) {
    struct stat info;
    if (fstat(static_cast<int>(file), &info) != 0)
        return std::nullopt;
    return StateOf(info);
}

void CloseFile(FileHandle file) {
    FileError ignored;
    CloseFile(file, ignored);
}

bool CloseFile(FileHandle file, FileError& error) {
    if (file == kNoFile)
        return true;
    FileError fault;
    const bool faulted = CloseFaultFor(file, fault);
    NoteFileClosed(file);
    // A close interrupted by a signal has still released the descriptor.
    if (close(static_cast<int>(file)) != 0 && errno != EINTR) {
        error = ErrnoFailure();
        return false;
    }
    error = fault;
    return !faulted;
}

bool RemoveFile(const std::string& path) {
    GuardFuzzWrite(path, false);
    return unlink(path.c_str()) == 0;
}

} // namespace ekzip::platform
