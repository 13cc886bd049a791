#include "framework/cstring.h"

#include "framework/exceptions.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// Membership in a trim set. The set is a C string, so its terminator is not
// one of its characters.
bool InSet(const char* set, char ch) {
    return ch != '\0' && std::strchr(set, ch) != nullptr;
}

template <class Predicate> void TrimFront(std::string& text, Predicate drop) {
    size_t first = 0;
    while (first < text.size() && drop(text[first]))
        ++first;
    text.erase(0, first);
}

template <class Predicate> void TrimBack(std::string& text, Predicate drop) {
    size_t end = text.size();
    while (end > 0 && drop(text[end - 1]))
        --end;
    text.erase(end);
}

} // namespace

CString::CString(const char* text) : text_(text ? text : "") {}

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
    if (start < 0 || start >= GetLength())
        return -1;
    const char* base = text_.c_str();
    const char* hit = std::strchr(base + start, ch);
    return hit ? static_cast<int>(hit - base) : -1;
}

int CString::Find(const char* sub, int start) const {
    if (!sub || start < 0 || start > GetLength())
        return -1;
    const char* base = text_.c_str();
    const char* hit = std::strstr(base + start, sub);
    return hit ? static_cast<int>(hit - base) : -1;
}

int CString::ReverseFind(char ch) const {
    const char* base = text_.c_str();
    const char* hit = std::strrchr(base, ch);
    return hit ? static_cast<int>(hit - base) : -1;
}

int CString::FindOneOf(const char* set) const {
    if (!set)
        return -1;
    const char* base = text_.c_str();
    const char* hit = std::strpbrk(base, set);
    return hit ? static_cast<int>(hit - base) : -1;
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
    if (count >= GetLength())
        return *this;
    return CString(text_.substr(text_.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int start) const {
    return Mid(start, GetLength() - std::max(start, 0));
}

// Clamps like the framework: a negative start counts from 0, a negative
// count is 0, and the piece never runs past the end.
CString CString::Mid(int start, int count) const {
    long long first = std::max(start, 0);
    long long length = std::max(count, 0);
    if (first >= GetLength())
        return CString();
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
    TrimFront(text_, [ch](char c) { return c == ch; });
    return *this;
}

CString& CString::TrimRight(char ch) {
    TrimBack(text_, [ch](char c) { return c == ch; });
    return *this;
}

CString& CString::TrimLeft(const char* set) {
    if (set)
        TrimFront(text_, [set](char c) { return InSet(set, c); });
    return *this;
}

CString& CString::TrimRight(const char* set) {
    if (set)
        TrimBack(text_, [set](char c) { return InSet(set, c); });
    return *this;
}

CString& CString::Trim() {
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
    for (char& ch : text_)
        if (ch == from) {
            ch = to;
            ++replaced;
        }
    return replaced;
}

int CString::Replace(const char* from, const char* to) {
    if (!from || *from == '\0')
        return 0;
    std::string with = to ? to : "";
    size_t from_length = std::strlen(from);
    int replaced = 0;
    for (size_t at = text_.find(from); at != std::string::npos;
         at = text_.find(from, at + with.size())) {
        text_.replace(at, from_length, with);
        ++replaced;
    }
    return replaced;
}

int CString::Remove(char ch) {
    size_t before = text_.size();
    text_.erase(std::remove(text_.begin(), text_.end(), ch), text_.end());
    return static_cast<int>(before - text_.size());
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
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        text_.clear();
        return;
    }
    std::string formatted(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(formatted.data(), formatted.size(), format, args);
    formatted.resize(static_cast<size_t>(length));
    text_ = std::move(formatted);
}

char* CString::GetBuffer(int min_length) {
    if (min_length > GetLength())
        text_.resize(static_cast<size_t>(min_length));
    return text_.data();
}

// Without a length the text ends at the first NUL the caller left.
void CString::ReleaseBuffer(int new_length) {
    if (new_length < 0) {
        size_t end = text_.find('\0');
        if (end != std::string::npos)
            text_.resize(end);
        return;
    }
    text_.resize(std::min(static_cast<size_t>(new_length), text_.size()));
}

bool operator==(const CString& a, const CString& b) {
    return a.Compare(b) == 0;
}
bool operator==(const CString& a, const char* b) {
    return a.Compare(b) == 0;
}
bool operator==(const char* a, const CString& b) {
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
bool operator<(const CString& a, const CString& b) {
    return a.Compare(b) < 0;
}
