/*
 * Sorts Windows error codes into the library's own file-error causes and picks the words for a
 * failed open. LastErrorFailure keeps both the raw code and the cause derived from it, so that
 * DescribeOpenFailure can go by the exact code first and fall back to the cause. The last error
 * belongs to the calling thread and later system calls may overwrite it, so LastErrorFailure has
 * to run right after the call that failed.
 */
#include "platform/win32/error_cause.h"

#include "platform/failure_words.h"

#include "platform/win32/windows_api.h"

namespace ekzip::platform {

FileCause CauseOfWindowsError(unsigned long error_code) {
    switch (error_code) {
    case NO_ERROR:
        return kNoCause;
    case ERROR_FILE_NOT_FOUND:
        return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    // An overlong name shares its cause with a missing folder; DescribeOpenFailure still tells
    // them apart by the raw code.
    case ERROR_FILENAME_EXCED_RANGE:
        return kBadPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    // A name already taken counts as access denied, the cause CreateReplacement also gives when
    // its attempts run out.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return kAccessDenied;
    case ERROR_INVALID_HANDLE:
        return kInvalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return kRemoveCurrentDir;
    case ERROR_NO_MORE_FILES:
    case ERROR_CANNOT_MAKE:
        return kDirectoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return kBadSeek;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
        return kHardIO;
    case ERROR_SHARING_VIOLATION:
        return kSharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
        return kLockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return kDiskFull;
    case ERROR_HANDLE_EOF:
        return kEndOfFile;
    default:
        // Nothing is lost here for callers of LastErrorFailure, since os_error still holds the
        // unlisted code.
        return kGenericCause;
    }
}

FileError LastErrorFailure() {
    FileError failure;
    DWORD code = GetLastError();
    failure.os_error = static_cast<long>(code);
    failure.cause = CauseOfWindowsError(code);
    return failure;
}

const char* DescribeOpenFailure(const FileError& error) {
    switch (error.os_error) {
    case ERROR_FILE_NOT_FOUND:
        return "no such file";
    case ERROR_PATH_NOT_FOUND:
        return "no such folder";
    case ERROR_FILENAME_EXCED_RANGE:
        return "path too long";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_SHARING_VIOLATION:
        return "held open by another program";
    default:
        return WordsForCause(error.cause);
    }
}

} // namespace ekzip::platform
