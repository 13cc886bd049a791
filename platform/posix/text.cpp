#include "platform/platform.h"

#include <unistd.h>

namespace ekzip::platform {

// The system code page here is taken to be ASCII-compatible; only the 26
// Latin letters have a case.
char ToUpper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

char ToLower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

} // namespace ekzip::platform
