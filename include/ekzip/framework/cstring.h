// CString: the narrow, value-semantic string of the application framework.
// Text is 8-bit in the system code page; the engine never interprets it
// beyond bytes, case folding and white space.
#pragma once

#include "ekzip_export.h"
#include "types.h"

#include <cstdarg>
#include <string>

class EKZIP_API CString {
public:
    CString() = default;
    CString(const char* text);
    CString(const char* text, int length);
    CString(char ch, int repeat = 1);
    CString(const std::string& text) : text_(text) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    char GetAt(int index) const { return text_[static_cast<size_t>(index)]; }
    void SetAt(int index, char ch) { text_[static_cast<size_t>(index)] = ch; }
    char operator[](int index) const { return GetAt(index); }
    operator const char*() const { return text_.c_str(); }
    const char* GetString() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);
    friend EKZIP_API CString operator+(const CString& a, const CString& b);
    friend EKZIP_API CString operator+(const CString& a, const char* b);
    friend EKZIP_API CString operator+(const char* a, const CString& b);
    friend EKZIP_API CString operator+(const CString& a, char b);

    // Case-sensitive comparison; 0 when equal, negative or positive otherwise.
    int Compare(const char* other) const;
    // Comparison that ignores case by the system code page's rules.
    int CompareNoCase(const char* other) const;

    // Index of the first match at or after start, or -1.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    // Index of the last occurrence of ch, or -1.
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int start) const;
    CString Mid(int start, int count) const;

    // Without an argument these remove white space (blank, \t, \n, \v, \f, \r).
    CString& TrimLeft();
    CString& TrimRight();
    CString& TrimLeft(char ch);
    CString& TrimRight(char ch);
    CString& TrimLeft(const char* set);
    CString& TrimRight(const char* set);
    CString& Trim();

    CString& MakeUpper();
    CString& MakeLower();
    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char ch);

    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void FormatV(const char* format, va_list args);

    // Direct access to the buffer, for routines that fill it in place.
    char* GetBuffer(int min_length);
    void ReleaseBuffer(int new_length = -1);

private:
    std::string text_;
};

EKZIP_API bool operator==(const CString& a, const CString& b);
EKZIP_API bool operator==(const CString& a, const char* b);
EKZIP_API bool operator==(const char* a, const CString& b);
EKZIP_API bool operator!=(const CString& a, const CString& b);
EKZIP_API bool operator!=(const CString& a, const char* b);
EKZIP_API bool operator!=(const char* a, const CString& b);
EKZIP_API bool operator<(const CString& a, const CString& b);
