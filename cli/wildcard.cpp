#include "wildcard.h"

#include <cstddef>

namespace ekzip::cli {

namespace {

bool IsSeparatorChar(char ch) {
    return ch == '/' || ch == '\\';
}

char Folded(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// The set that starts at pattern[at] == '['; end is set past its ']', or
// left at 0 when the '[' has no ']' and stands for itself.
bool SetMatches(std::string_view pattern, size_t at, char ch, size_t& end) {
    size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated)
        ++i;
    const size_t first = i;
    bool found = false;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == ']' && i > first)
            break;
        const char low = Folded(pattern[i]);
        char high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            high = Folded(pattern[i + 2]);
            i += 2;
        }
        const char folded = Folded(ch);
        found = found || (folded >= low && folded <= high);
    }
    if (i >= pattern.size()) {
        end = 0;
        return false;
    }
    end = i + 1;
    return !IsSeparatorChar(ch) && found != negated;
}

// Whether the character ch matches the pattern's element at p (not a '*');
// next is set past that element.
bool ElementMatches(std::string_view pattern, size_t p, char ch, size_t& next) {
    const char element = pattern[p];
    if (element == '[') {
        size_t end = 0;
        bool matched = SetMatches(pattern, p, ch, end);
        if (end != 0) {
            next = end;
            return matched;
        }
    }
    next = p + 1;
    if (element == '?')
        return true;
    if (IsSeparatorChar(element))
        return IsSeparatorChar(ch);
    return Folded(element) == Folded(ch);
}

// Left to right; at a mismatch the latest '*' takes one character more and
// the rest is tried again from there (a match that an earlier '*' could
// make, the latest one can make too).
bool MatchesAnyRun(std::string_view name, std::string_view pattern) {
    size_t n = 0;
    size_t p = 0;
    size_t star_at = std::string_view::npos; // the latest '*' in the pattern
    size_t star_name = 0;                    // where the name resumes after it
    while (n < name.size()) {
        size_t next = 0;
        if (p < pattern.size() && pattern[p] == '*') {
            star_at = p++;
            star_name = n;
        } else if (p < pattern.size() && ElementMatches(pattern, p, name[n], next)) {
            p = next;
            ++n;
        } else if (star_at != std::string_view::npos) {
            p = star_at + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The part of text before its first separator; text keeps what follows.
std::string_view TakeComponent(std::string_view& text, bool& more) {
    size_t end = 0;
    while (end < text.size() && !IsSeparatorChar(text[end]))
        ++end;
    std::string_view component = text.substr(0, end);
    more = end < text.size();
    text.remove_prefix(more ? end + 1 : end);
    return component;
}

} // namespace

bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?[") != std::string_view::npos;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern, Star star) {
    if (star == Star::kAcrossFolders)
        return MatchesAnyRun(name, pattern);
    // Within names, each part of the pattern matches one part of the name.
    for (;;) {
        bool name_goes_on = false;
        bool pattern_goes_on = false;
        std::string_view name_part = TakeComponent(name, name_goes_on);
        std::string_view pattern_part = TakeComponent(pattern, pattern_goes_on);
        if (!MatchesAnyRun(name_part, pattern_part) || name_goes_on != pattern_goes_on)
            return false;
        if (!name_goes_on)
            return true;
    }
}

bool IsSameName(std::string_view name, std::string_view typed) {
    if (name.size() != typed.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool separators = IsSeparatorChar(name[i]) && IsSeparatorChar(typed[i]);
        if (!separators && Folded(name[i]) != Folded(typed[i]))
            return false;
    }
    return true;
}

bool MatchesMember(std::string_view entry_name, std::string_view member) {
    return IsSameName(entry_name, member) ||
           MatchesWildcard(entry_name, member, Star::kAcrossFolders);
}

} // namespace ekzip::cli
