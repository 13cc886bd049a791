// The host's own string and list types, which the flat exports receive by
// value. The host application has its own build of them; this is the
// library's, with the same interface.
#pragma once

#include "../framework/ekzip_export.h"

#include <string>
#include <vector>

class EKZIP_API CekString {
public:
    CekString() = default;
    CekString(const char* text) : text_(text ? text : "") {}
    CekString(const CekString&) = default;
    CekString& operator=(const CekString&) = default;
    ~CekString();

    const char* Text() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }

private:
    std::string text_;
};

class EKZIP_API CStrList {
public:
    CStrList() = default;
    CStrList(const CStrList&) = default;
    CStrList& operator=(const CStrList&) = default;
    virtual ~CStrList();

    void AddText(const char* text) { items_.emplace_back(text ? text : ""); }
    int GetCount() const { return static_cast<int>(items_.size()); }
    // The text at a zero-based index. size, when given, receives its length.
    char* GetTextAt(int index, unsigned long long* size);

private:
    std::vector<std::string> items_;
};
