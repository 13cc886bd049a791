// The file-error cause codes: what every layer reports of a failed file
// operation. Messages show these numbers and hosts compare them, so each
// value stays as it is.
#pragma once

namespace ekzip::platform {

// Unscoped, so that a cause is an int wherever one is kept or shown.
enum FileCause : int {
    kNoCause = 0,
    kGenericCause = 1, // unspecified
    kFileNotFound = 2,
    kBadPath = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidFile = 6, // invalid file handle
    kRemoveCurrentDir = 7,
    kDirectoryFull = 8,
    kBadSeek = 9,
    kHardIO = 10, // hardware input/output error
    kSharingViolation = 11,
    kLockViolation = 12,
    kDiskFull = 13,
    kEndOfFile = 14,
};

// A cause in a few words, the same wherever a cause is told.
constexpr const char* FileCauseWords(int cause) {
    constexpr const char* kWords[] = {
        "no error",
        "unspecified error",
        "file not found",
        "bad path",
        "too many open files",
        "access denied",
        "invalid file handle",
        "cannot remove the current folder",
        "folder full",
        "seek error",
        "hardware input/output error",
        "sharing violation",
        "lock violation",
        "disk full",
        "end of file",
    };
    static_assert(sizeof kWords / sizeof kWords[0] == kEndOfFile + 1, "one text per cause");
    return cause >= kNoCause && cause <= kEndOfFile ? kWords[cause] : "unknown error";
}

} // namespace ekzip::platform
