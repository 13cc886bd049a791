/*
 * Each search picks its path by the system code page: plain byte scans when characters are single
 * bytes, otherwise a walk from the front of the text by NextCharacter. The walk hands each whole
 * character to IsOneOf, which walks the set the same way, so a trail byte is not compared on its
 * own.
 */
#include "platform/characters.h"

#include "platform/platform.h"

#include <algorithm>

namespace ekzip::platform {

namespace {

// The byte searches of a single-byte code page. The sets are a character or
// two (the separators), so comparing with each beats a library search of
// the set at every byte.
bool InSet(char ch, std::string_view set) {
    for (char member : set)
        if (ch == member)
            return true;
    return false;
}

size_t FindFirstByte(std::string_view text, std::string_view set, size_t start) {
    if (set.size() == 1)
        return text.find(set[0], start);
    if (set.size() == 2) {
        const char first = set[0];
        const char second = set[1];
        for (size_t at = start; at < text.size(); ++at)
            if (text[at] == first || text[at] == second)
                return at;
        return kNotFound;
    }
    for (size_t at = start; at < text.size(); ++at)
        if (InSet(text[at], set))
            return at;
    return kNotFound;
}

size_t FindLastByte(std::string_view text, std::string_view set, size_t end) {
    // The end is exclusive, and its default kNotFound is cut to the text size here.
    const size_t stop = std::min(end, text.size());
    if (set.size() == 2) {
        const char first = set[0];
        const char second = set[1];
        // Holds one past the byte looked at, so the unsigned count can stop at 0 without wrapping.
        for (size_t at = stop; at > 0; --at)
            if (text[at - 1] == first || text[at - 1] == second)
                return at - 1;
        return kNotFound;
    }
    for (size_t at = stop; at > 0; --at)
        if (InSet(text[at - 1], set))
            return at - 1;
    return kNotFound;
}

} // namespace

size_t NextCharacter(std::string_view text, size_t at) {
    return at + CharacterSizeAt(text, at);
}

bool IsOneOf(std::string_view character, std::string_view set) {
    if (!HasDoubleByteCharacters())
        return character.size() == 1 && set.find(character[0]) != kNotFound;
    for (size_t at = 0; at < set.size();) {
        size_t next = NextCharacter(set, at);
        if (set.substr(at, next - at) == character)
            return true;
        at = next;
    }
    return false;
}

// Where a character starts shows only from the front of the text, so the
// double-byte searches walk it from there.
size_t FindFirstOf(std::string_view text, std::string_view set, size_t start) {
    if (!HasDoubleByteCharacters())
        return FindFirstByte(text, set, start);
    for (size_t at = 0; at < text.size();) {
        size_t next = NextCharacter(text, at);
        // With a two-byte character at 0 and start 1, position 0 is too early and the walk goes on
        // at 2.
        if (at >= start && IsOneOf(text.substr(at, next - at), set))
            return at;
        at = next;
    }
    return kNotFound;
}

size_t FindLastOf(std::string_view text, std::string_view set, size_t end) {
    if (!HasDoubleByteCharacters())
        return FindLastByte(text, set, end);
    // Walking forward, the last hit overwrites earlier ones, so the text up to end is always
    // walked.
    size_t found = kNotFound;
    for (size_t at = 0; at < text.size() && at < end;) {
        size_t next = NextCharacter(text, at);
        if (IsOneOf(text.substr(at, next - at), set))
            found = at;
        at = next;
    }
    return found;
}

bool EndsWithOneOf(std::string_view text, std::string_view set) {
    // For empty text, size() - 1 would wrap to kNotFound and make a failed search below look like
    // a match.
    if (text.empty())
        return false;
    if (!HasDoubleByteCharacters())
        return set.find(text.back()) != kNotFound;
    // A closing trail byte 0x5C does not count as a backslash: its character starts at size() - 2.
    return FindLastOf(text, set) == text.size() - 1;
}

size_t FindText(std::string_view text, std::string_view sub, size_t start) {
    // An empty sub also matches at text.size(), a position the walk below does not reach.
    if (!HasDoubleByteCharacters() || sub.empty())
        return text.find(sub, start);
    for (size_t at = 0; at < text.size(); at = NextCharacter(text, at))
        if (at >= start && text.compare(at, sub.size(), sub) == 0)
            return at;
    return kNotFound;
}

} // namespace ekzip::platform
