#include "platform/platform.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <io.h>

namespace ekzip::platform {

namespace {

// What the system code page says of every byte, asked of the system once:
// the case of each single-byte character, which bytes lead a character of
// two bytes, and which bytes each lead byte makes a character with.
struct ByteTable {
    std::array<char, 256> upper;
    std::array<char, 256> lower;
    std::array<bool, 256> lead;
    std::array<std::bitset<256>, 256> pairs;
    bool double_byte = false;
};

// Whether the code page maps the two bytes to one character. A lead byte
// before a byte it cannot pair with is no character of two bytes, so a '/'
// or '\\' there is not hidden in a pair that the system reads otherwise.
bool IsCharacterPair(size_t lead, size_t trail) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t wide[2];
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pair, 2, wide, 2) == 1;
}

const ByteTable& Bytes() {
    static const ByteTable table = [] {
        ByteTable built;
        for (size_t i = 0; i < 256; ++i) {
            built.lead[i] = IsDBCSLeadByte(static_cast<BYTE>(i)) != 0;
            built.upper[i] = built.lower[i] = static_cast<char>(i);
            if (i != 0 && !built.lead[i]) {
                CharUpperBuffA(&built.upper[i], 1);
                CharLowerBuffA(&built.lower[i], 1);
            }
            if (built.lead[i]) {
                built.double_byte = true;
                for (size_t trail = 1; trail < 256; ++trail)
                    built.pairs[i][trail] = IsCharacterPair(i, trail);
            }
        }
        return built;
    }();
    return table;
}

enum class Case { kUpper, kLower };

// A two-byte character in its other case, through its Unicode form. A pair
// that is no character of the code page, or whose other case has no
// two-byte form, stays as it is: folding never changes a text's length.
void FoldPair(char* pair, Case to) {
    wchar_t wide = 0;
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pair, 2, &wide, 1) != 1)
        return;
    if (to == Case::kUpper)
        CharUpperBuffW(&wide, 1);
    else
        CharLowerBuffW(&wide, 1);
    char folded[2];
    BOOL lossy = FALSE;
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1, folded, 2, nullptr, &lossy) ==
            2 &&
        !lossy) {
        pair[0] = folded[0];
        pair[1] = folded[1];
    }
}

// Whether text[at] and the byte after it are one character.
bool IsPairAt(std::string_view text, size_t at) {
    return at + 1 < text.size() && Bytes().pairs[static_cast<unsigned char>(text[at])]
                                                [static_cast<unsigned char>(text[at + 1])];
}

void Fold(std::string& text, Case to) {
    const std::array<char, 256>& single = to == Case::kUpper ? Bytes().upper : Bytes().lower;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsPairAt(text, i)) {
            FoldPair(&text[i], to);
            ++i;
        } else {
            text[i] = single[static_cast<unsigned char>(text[i])];
        }
    }
}

// One character of a text in upper case, one or two bytes.
struct Character {
    std::array<char, 2> bytes{};
    size_t size = 1;
};

// The character at text[at] in upper case; at moves past it.
Character UpperAt(std::string_view text, size_t& at) {
    Character ch;
    if (IsPairAt(text, at)) {
        ch.bytes = {text[at], text[at + 1]};
        ch.size = 2;
        FoldPair(ch.bytes.data(), Case::kUpper);
    } else {
        ch.bytes[0] = Bytes().upper[static_cast<unsigned char>(text[at])];
    }
    at += ch.size;
    return ch;
}

// As the characters' bytes compare; of two that agree as far as the shorter
// goes (a lone lead byte and a pair it starts), the shorter first.
int CompareCharacters(const Character& a, const Character& b) {
    for (size_t i = 0; i < std::min(a.size, b.size); ++i) {
        int diff = static_cast<unsigned char>(a.bytes[i]) - static_cast<unsigned char>(b.bytes[i]);
        if (diff != 0)
            return diff;
    }
    return static_cast<int>(a.size) - static_cast<int>(b.size);
}

} // namespace

void FoldToUpper(std::string& text) {
    Fold(text, Case::kUpper);
}

void FoldToLower(std::string& text) {
    Fold(text, Case::kLower);
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t at_a = 0;
    size_t at_b = 0;
    while (at_a < a.size() && at_b < b.size()) {
        int diff = CompareCharacters(UpperAt(a, at_a), UpperAt(b, at_b));
        if (diff != 0)
            return diff;
    }
    return at_a < a.size() ? 1 : at_b < b.size() ? -1 : 0;
}

bool HasDoubleByteCharacters() {
    return Bytes().double_byte;
}

size_t CharacterSizeAt(std::string_view text, size_t at) {
    return IsPairAt(text, at) ? 2 : 1;
}

bool IsTerminal(int fd) {
    return _isatty(fd) != 0;
}

} // namespace ekzip::platform
