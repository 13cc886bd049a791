/*
 * Maps a cause code to a fixed phrase in static storage, which the caller must not free.
 */
#include "platform/failure_words.h"

#include <ekzip/platform/file_cause.h>

namespace ekzip::platform {

const char* WordsForCause(int cause) {
    switch (cause) {
    case kFileNotFound:
        return "no such file";
    case kBadPath:
        return "bad path";
    case kTooManyOpenFiles:
        return "too many open files";
    case kAccessDenied:
        return "access denied";
    case kSharingViolation:
        return "held open by another program";
    case kLockViolation:
        return "locked by another program";
    // Causes without a case land here, so the result is never null.
    default:
        return "cannot be opened";
    }
}

} // namespace ekzip::platform
