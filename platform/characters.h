// Searches that step over whole characters of the system code page. On a
// double-byte code page a trail byte belongs to its lead byte, so it never
// matches a single-byte character: the trail byte 0x5C of a Japanese
// character is no backslash. Elsewhere these are the plain byte searches.
#pragma once

#include <cstddef>
#include <string_view>

namespace ekzip::platform {

constexpr size_t kNotFound = std::string_view::npos;

// Where the character after the one at text[at] starts.
size_t NextCharacter(std::string_view text, size_t at);

// Whether the character is one of the characters of set.
bool IsOneOf(std::string_view character, std::string_view set);

// The first character at or after start that is one of set's. A start
// inside a character begins the search at the next one.
size_t FindFirstOf(std::string_view text, std::string_view set, size_t start = 0);
// The last character that starts before end and is one of set's.
size_t FindLastOf(std::string_view text, std::string_view set, size_t end = kNotFound);
// The first occurrence of sub at or after start that begins a character.
size_t FindText(std::string_view text, std::string_view sub, size_t start = 0);

inline size_t FindCharacter(std::string_view text, char ch, size_t start = 0) {
    return FindFirstOf(text, std::string_view(&ch, 1), start);
}

inline size_t FindLastCharacter(std::string_view text, char ch, size_t end = kNotFound) {
    return FindLastOf(text, std::string_view(&ch, 1), end);
}

// Whether the last character of text is one of set's.
bool EndsWithOneOf(std::string_view text, std::string_view set);

} // namespace ekzip::platform
