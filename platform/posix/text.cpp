/*
 * Changes case and compares text one byte at a time, taking each byte for a whole character, and
 * tells whether a descriptor is a terminal.
 */
#include "platform/platform.h"

#include <algorithm>
#include <unistd.h>

namespace ekzip::platform {

namespace {

// The system code page here is taken to be ASCII-compatible and single-byte;
// only the 26 Latin letters have a case.
char UpperOf(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

char LowerOf(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

} // namespace

void FoldToUpper(std::string& text) {
    for (char& ch : text)
        ch = UpperOf(ch);
}

void FoldToLower(std::string& text) {
    for (char& ch : text)
        ch = LowerOf(ch);
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Taken as unsigned, a byte of 0x80 or more sorts after the ASCII letters even where char
        // is signed.
        int upper_a = static_cast<unsigned char>(UpperOf(a[i]));
        int upper_b = static_cast<unsigned char>(UpperOf(b[i]));
        if (upper_a != upper_b)
            return upper_a - upper_b;
    }
    // When the common part matches, the shorter text sorts first: "ab" against "ABC" gives -1.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool HasDoubleByteCharacters() {
    return false;
}

size_t CharacterSizeAt(std::string_view, size_t) {
    return 1;
}

bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

} // namespace ekzip::platform
