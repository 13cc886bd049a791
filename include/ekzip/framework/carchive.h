// CArchive: the framework's binary object archive over a CFile, enough of it
// to store and load lists of records in the framework's own layout.
#pragma once

#include "cstring.h"
#include "ekzip_export.h"

class CFile;

class EKZIP_API CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(CFile* file, UINT mode);
    // Defined in the library, so that hosts call the exported destructor.
    ~CArchive(); // NOLINT(performance-trivially-destructible)
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return mode_ == store; }
    bool IsLoading() const { return mode_ == load; }
    CFile* GetFile() const { return file_; }

    void Write(const void* data, UINT count);
    // Reads up to count bytes; returns how many were read.
    UINT Read(void* data, UINT count);
    // Reads exactly count bytes or throws CArchiveException::endOfFile.
    void ReadExact(void* data, UINT count);

    // Counts: 16 bits below 0xFFFF, else 0xFFFF and 32 bits below
    // 0xFFFFFFFF, else also 0xFFFFFFFF and 64 bits; all little-endian.
    void WriteCount(unsigned long long count);
    unsigned long long ReadCount();

    CArchive& operator<<(const CString& text);
    CArchive& operator>>(CString& text);

    void Flush() {}
    void Close() {}

private:
    CFile* file_;
    UINT mode_;
};
