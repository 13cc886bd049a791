#include "platform/win32/error_cause.h"

#include "platform/failure_words.h"

#include "platform/win32/windows_api.h"

namespace ekzip::platform {

int CauseOfWindowsError(unsigned long error_code) {
    switch (error_code) {
    case NO_ERROR:
        return 0;
    case ERROR_FILE_NOT_FOUND:
        return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return 3; // bad path
    case ERROR_TOO_MANY_OPEN_FILES:
        return 4;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return 5; // access denied
    case ERROR_INVALID_HANDLE:
        return 6;
    case ERROR_CURRENT_DIRECTORY:
        return 7; // cannot remove the current folder
    case ERROR_NO_MORE_FILES:
    case ERROR_CANNOT_MAKE:
        return 8; // folder full
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return 9; // seek error
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
        return 10; // hardware input/output error
    case ERROR_SHARING_VIOLATION:
        return 11;
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
        return 12;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return 13;
    case ERROR_HANDLE_EOF:
        return 14;
    default:
        return 1; // unspecified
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
