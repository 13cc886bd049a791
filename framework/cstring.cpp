/*
 * Implements the framework's string over a std::string. Lengths and positions count bytes, while
 * searching, trimming and case folding go through the platform's character functions, so that half
 * of a double-byte character is not taken for a character. The text may hold NULs, but comparisons
 * and the Find family treat it as a C string and stop at one. Null pointers mostly count as empty
 * text, and a search that finds nothing gives -1.
 */
#include <ekzip/framework/cstring.h>

#include "platform/characters.h"
#include "platform/platform.h"
#include <ekzip/framework/exceptions.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

using ekzip::platform::kNotFound;

// Every character test below takes a whole character: on a double-byte code
// page one of two bytes, which no single-byte character matches.
bool IsBlank(std::string_view character) {
    return character.size() == 1 &&
           (character[0] == ' ' || (character[0] >= '\t' && character[0] <= '\r'));
}

// Membership in a trim set. The set is a C string, so its terminator is not
// one of its characters.
bool InSet(const char* set, std::string_view character) {
    return ekzip::platform::IsOneOf(character, set);
}

template <class Predicate> void TrimFront(std::string& text, Predicate drop) {
    size_t first = 0;
    while (first < text.size()) {
        size_t next = ekzip::platform::NextCharacter(text, first);
        if (!drop(std::string_view(text).substr(first, next - first)))
            break;
        first = next;
    }
    // The whole run is erased at once, so the kept text moves only one time.
    text.erase(0, first);
}

template <class Predicate> void TrimBack(std::string& text, Predicate drop) {
    size_t end = text.size();
    if (!ekzip::platform::HasDoubleByteCharacters()) {
        while (end > 0 && drop(std::string_view(text).substr(end - 1, 1)))
            --end;
    } else {
        // Where a character starts shows only from the front: the text ends
        // after the last character that is kept.
        end = 0;
        for (size_t at = 0; at < text.size();) {
            size_t next = ekzip::platform::NextCharacter(text, at);
            // For "ab  c  " end goes to 1, 2 and then 5, past the blanks in the middle, and stays
            // there. If every character is dropped it remains 0 and the text becomes empty.
            if (!drop(std::string_view(text).substr(at, next - at)))
                end = next;
            at = next;
        }
    }
    text.erase(end);
}

// The text as the C string functions see it from start: up to the first NUL
// at or after start, that NUL included, so that a search for '\0' finds it.
std::string_view CTextFrom(const std::string& text, size_t start) {
    // The view begins at the front of the text, not at start, so positions found in it need no
    // correction. For "ab", NUL, "cd" and start 3 it is 3 + 2 + 1 = 6 bytes long; for start 0 it
    // is 3. start must not exceed the text's size.
    return std::string_view(text.c_str(), start + std::strlen(text.c_str() + start) + 1);
}

int IndexOf(size_t found) {
    return found == kNotFound ? -1 : static_cast<int>(found);
}

// Calls visit(at) for every single-byte character ch of the text.
template <class Visit> void ForEachSingle(const std::string& text, char ch, Visit visit) {
    for (size_t at = 0; at < text.size();) {
        size_t next = ekzip::platform::NextCharacter(text, at);
        // A two-byte character moves next by 2, so neither of its bytes is compared with ch. next
        // is already known when visit runs: visit may overwrite the byte, but must not change the
        // text's length.
        if (next == at + 1 && text[at] == ch)
            visit(at);
        at = next;
    }
}

} // namespace

CString::CString(const char* text) : text_(text ? text : "") {}

// The length is taken at its word: NULs inside are copied too, so text must have that many
// readable bytes. A null text or a length below 1 gives an empty string.
CString::CString(const char* text, int length) {
    if (text && length > 0)
        text_.assign(text, static_cast<size_t>(length));
}

CString::CString(char ch, int repeat) {
    if (repeat > 0)
        text_.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const char* text) {
    text_ = text ? text : "";
    return *this;
}

CString& CString::operator=(char ch) {
    text_.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& other) {
    text_ += other.text_;
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text)
        text_ += text;
    return *this;
}

CString& CString::operator+=(char ch) {
    text_ += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    CString sum(a);
    sum += b;
    return sum;
}

CString operator+(const CString& a, const char* b) {
    CString sum(a);
    sum += b;
    return sum;
}

CString operator+(const char* a, const CString& b) {
    CString sum(a);
    sum += b;
    return sum;
}

CString operator+(const CString& a, char b) {
    CString sum(a);
    sum += b;
    return sum;
}

// Comparisons work on the C string, as the framework's do: text after an
// embedded NUL takes no part.
int CString::Compare(const char* other) const {
    return std::strcmp(text_.c_str(), other ? other : "");
}

int CString::CompareNoCase(const char* other) const {
    return ekzip::platform::CompareNoCase(text_.c_str(), other ? other : "");
}

int CString::Find(char ch, int start) const {
    // A start equal to the length is refused here, though the search for a substring accepts it.
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t from = static_cast<size_t>(start);
    return IndexOf(ekzip::platform::FindCharacter(CTextFrom(text_, from), ch, from));
}

int CString::Find(const char* sub, int start) const {
    // With start equal to the length, the searched view still holds the terminator at that
    // position.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    const size_t from = static_cast<size_t>(start);
    return IndexOf(ekzip::platform::FindText(CTextFrom(text_, from), sub, from));
}

int CString::ReverseFind(char ch) const {
    return IndexOf(ekzip::platform::FindLastCharacter(CTextFrom(text_, 0), ch));
}

int CString::FindOneOf(const char* set) const {
    if (!set)
        return -1;
    return IndexOf(ekzip::platform::FindFirstOf(CTextFrom(text_, 0), set));
}

CString CString::Left(int count) const {
    if (count <= 0)
        return CString();
    if (count >= GetLength())
        return *this;
    return CString(text_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    if (count <= 0)
        return CString();
    // Returning here also keeps the subtraction below from wrapping.
    if (count >= GetLength())
        return *this;
    return CString(text_.substr(text_.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int start) const {
    // The maximum keeps a negative start from lengthening the count. A start past the end gives a
    // negative count, which the other Mid turns into 0.
    return Mid(start, GetLength() - std::max(start, 0));
}

// Clamps like the framework: a negative start counts from 0, a negative
// count is 0, and the piece never runs past the end.
CString CString::Mid(int start, int count) const {
    long long first = std::max(start, 0);
    long long length = std::max(count, 0);
    if (first >= GetLength())
        return CString();
    // Mid(3, 10) on a text of 5 bytes takes min(10, 5 - 3) = 2 bytes.
    length = std::min<long long>(length, GetLength() - first);
    return CString(text_.substr(static_cast<size_t>(first), static_cast<size_t>(length)));
}

CString& CString::TrimLeft() {
    TrimFront(text_, IsBlank);
    return *this;
}

CString& CString::TrimRight() {
    TrimBack(text_, IsBlank);
    return *this;
}

CString& CString::TrimLeft(char ch) {
    // The whole character is compared with a view of one byte, so a two-byte character that
    // contains ch is kept.
    TrimFront(text_, [ch](std::string_view c) { return c == std::string_view(&ch, 1); });
    return *this;
}

CString& CString::TrimRight(char ch) {
    TrimBack(text_, [ch](std::string_view c) { return c == std::string_view(&ch, 1); });
    return *this;
}

CString& CString::TrimLeft(const char* set) {
    if (set)
        TrimFront(text_, [set](std::string_view c) { return InSet(set, c); });
    return *this;
}

CString& CString::TrimRight(const char* set) {
    if (set)
        TrimBack(text_, [set](std::string_view c) { return InSet(set, c); });
    return *this;
}

CString& CString::Trim() {
    // With the right end cut first, the erase at the front has less text to move.
    return TrimRight().TrimLeft();
}

CString& CString::MakeUpper() {
    ekzip::platform::FoldToUpper(text_);
    return *this;
}

CString& CString::MakeLower() {
    ekzip::platform::FoldToLower(text_);
    return *this;
}

int CString::Replace(char from, char to) {
    int replaced = 0;
    ForEachSingle(text_, from, [&](size_t at) {
        // One byte replaces one byte, so the length stays fixed, as ForEachSingle needs.
        text_[at] = to;
        ++replaced;
    });
    return replaced;
}

int CString::Replace(const char* from, const char* to) {
    if (!from || *from == '\0')
        return 0;
    // to is copied first and may therefore point into this text. from is read again on every
    // round, so it must not.
    std::string with = to ? to : "";
    size_t from_length = std::strlen(from);
    int replaced = 0;
    // The search goes on after the inserted text, so a replacement that contains from is not
    // replaced again: "a" to "aa" in "aba" gives "aabaa" and a count of 2.
    for (size_t at = ekzip::platform::FindText(text_, from); at != kNotFound;
         at = ekzip::platform::FindText(text_, from, at + with.size())) {
        text_.replace(at, from_length, with);
        ++replaced;
    }
    return replaced;
}

int CString::Remove(char ch) {
    std::string kept;
    kept.reserve(text_.size());
    size_t copied = 0;
    // Copies the runs between matches. In "a-b-c" without '-', the matches at 1 and 3 append "a"
    // and "b", the last append adds "c", and 5 - 3 = 2 is returned.
    ForEachSingle(text_, ch, [&](size_t at) {
        kept.append(text_, copied, at - copied);
        copied = at + 1;
    });
    kept.append(text_, copied, std::string::npos);
    int removed = static_cast<int>(text_.size() - kept.size());
    text_ = std::move(kept);
    return removed;
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// Measures first, then formats into a buffer of the exact size, so text of
// any length fits.
void CString::FormatV(const char* format, va_list args) {
    va_list measure;
    // vsnprintf uses up the list it is given, so the measuring pass gets a copy and args stays
    // fresh for the second one.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length means the format could not be carried out; the text then becomes empty.
    if (length < 0) {
        text_.clear();
        return;
    }
    // The extra byte takes the NUL that vsnprintf writes, and the resize drops it again. Since
    // text_ is untouched until the move, an argument may point into this very string.
    std::string formatted(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(formatted.data(), formatted.size(), format, args);
    formatted.resize(static_cast<size_t>(length));
    text_ = std::move(formatted);
}

// Gives direct access to the text, valid until the string next changes its size. GetBuffer(10) on
// "ab" pads it with NULs to 10 bytes, and these count as text until ReleaseBuffer cuts them off.
char* CString::GetBuffer(int min_length) {
    if (min_length > GetLength())
        text_.resize(static_cast<size_t>(min_length));
    return text_.data();
}

// Without a length the text ends at the first NUL the caller left.
void CString::ReleaseBuffer(int new_length) {
    if (new_length < 0) {
        size_t end = text_.find('\0');
        // If the caller filled the buffer and left no NUL, the text keeps its full length.
        if (end != std::string::npos)
            text_.resize(end);
        return;
    }
    // The minimum means this can only shorten: a length beyond the buffer leaves the text as it
    // is.
    text_.resize(std::min(static_cast<size_t>(new_length), text_.size()));
}

// Equality rests on Compare, so two texts that differ only after an embedded NUL are equal.
bool operator==(const CString& a, const CString& b) {
    return a.Compare(b) == 0;
}
bool operator==(const CString& a, const char* b) {
    return a.Compare(b) == 0;
}
bool operator==(const char* a, const CString& b) {
    // The sides may be swapped because only a result of zero matters.
    return b.Compare(a) == 0;
}
bool operator!=(const CString& a, const CString& b) {
    return !(a == b);
}
bool operator!=(const CString& a, const char* b) {
    return !(a == b);
}
bool operator!=(const char* a, const CString& b) {
    return !(a == b);
}
// strcmp orders by unsigned byte values, so upper case comes before lower case in ASCII and the
// locale has no say.
bool operator<(const CString& a, const CString& b) {
    return a.Compare(b) < 0;
}
