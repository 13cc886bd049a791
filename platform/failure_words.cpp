#include "platform/failure_words.h"

namespace ekzip::platform {

const char* WordsForCause(int cause) {
    switch (cause) {
    case 2:
        return "no such file";
    case 3:
        return "bad path";
    case 4:
        return "too many open files";
    case 5:
        return "access denied";
    case 11:
        return "held open by another program";
    case 12:
        return "locked by another program";
    default:
        return "cannot be opened";
    }
}

} // namespace ekzip::platform
