/*
 * Turns errno values into the platform's causes and into words. CauseOfErrno folds many values
 * into few causes, while ErrnoFailure keeps the raw value beside the cause. DescribeOpenFailure
 * looks at that raw value first, so it can tell apart failures that share a cause, and falls back
 * on the cause's general words.
 */
#include "platform/posix/errno_cause.h"

#include "platform/failure_words.h"

#include <cerrno>

namespace ekzip::platform {

FileCause CauseOfErrno(int error_number) {
    switch (error_number) {
    case 0:
        return kNoCause;
    case ENOENT:
        return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kBadPath;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return kAccessDenied;
    case EBADF:
        return kInvalidFile;
    case ENOTEMPTY:
        return kDirectoryFull;
    case ESPIPE:
        return kBadSeek;
    case EIO:
        return kHardIO;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
        return kSharingViolation;
    case ENOLCK:
    case EDEADLK:
        return kLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kDiskFull;
    default:
        return kGenericCause;
    }
}

// Call this before anything else can change errno, since it reads the value as it stands.
FileError ErrnoFailure() {
    FileError failure;
    failure.os_error = errno;
    failure.cause = CauseOfErrno(errno);
    return failure;
}

const char* DescribeOpenFailure(const FileError& error) {
    switch (error.os_error) {
    case ENOENT:
        return "no such file";
    case ENAMETOOLONG:
        return "path too long";
    // ENOTDIR, ENAMETOOLONG and ELOOP share the cause kBadPath, yet each gets its own words here.
    case ENOTDIR:
        return "a folder on its path is a file";
    case ELOOP:
        return "too many links on its path";
    case EACCES:
    case EPERM:
        return "access denied";
    case EISDIR:
        return "a folder, not a file";
    case EINVAL:
        return "not a regular file"; // OpenFile's answer for pipes, sockets, devices
    // OpenFile reports this value when flock meets a conflicting lock.
    case EWOULDBLOCK:
        return "held open by another program";
    default:
        return WordsForCause(error.cause);
    }
}

} // namespace ekzip::platform
