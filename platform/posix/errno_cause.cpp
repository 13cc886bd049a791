#include "platform/posix/errno_cause.h"

#include "platform/failure_words.h"

#include <cerrno>

namespace ekzip::platform {

int CauseOfErrno(int error_number) {
    switch (error_number) {
    case 0:
        return 0;
    case ENOENT:
        return 2; // file not found
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3; // bad path
    case EMFILE:
    case ENFILE:
        return 4; // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return 5; // access denied
    case EBADF:
        return 6; // invalid file handle
    case ENOTEMPTY:
        return 8; // folder full
    case ESPIPE:
        return 9; // seek error
    case EIO:
        return 10; // hardware input/output error
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
        return 11; // sharing violation
    case ENOLCK:
    case EDEADLK:
        return 12; // lock violation
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 13; // disk full
    default:
        return 1; // unspecified
    }
}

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
    case EWOULDBLOCK:
        return "held open by another program";
    default:
        return WordsForCause(error.cause);
    }
}

} // namespace ekzip::platform
