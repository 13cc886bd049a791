// The framework's exceptions. As in the framework, they are thrown by
// pointer and the catcher calls Delete():
//
//     try { engine.Zip(); } catch (CFileException* e) { ...; e->Delete(); }
#pragma once

#include "cobject.h"
#include "cstring.h"

#include "../platform/file_cause.h"

class EKZIP_API CException : public CObject {
public:
    // Frees an exception thrown by the library; the shared out-of-memory
    // exception is never freed.
    void Delete();

protected:
    explicit CException(bool auto_delete = true) : auto_delete_(auto_delete) {}

private:
    bool auto_delete_;
};

class EKZIP_API CMemoryException : public CException {
public:
    CMemoryException() : CException(false) {}
};

class EKZIP_API CFileException : public CException {
public:
    // Cause codes, the numbers that messages and hosts see.
    enum {
        none = ekzip::platform::kNoCause,
        genericException = ekzip::platform::kGenericCause,
        fileNotFound = ekzip::platform::kFileNotFound,
        badPath = ekzip::platform::kBadPath,
        tooManyOpenFiles = ekzip::platform::kTooManyOpenFiles,
        accessDenied = ekzip::platform::kAccessDenied,
        invalidFile = ekzip::platform::kInvalidFile,
        removeCurrentDir = ekzip::platform::kRemoveCurrentDir,
        directoryFull = ekzip::platform::kDirectoryFull,
        badSeek = ekzip::platform::kBadSeek,
        hardIO = ekzip::platform::kHardIO,
        sharingViolation = ekzip::platform::kSharingViolation,
        lockViolation = ekzip::platform::kLockViolation,
        diskFull = ekzip::platform::kDiskFull,
        endOfFile = ekzip::platform::kEndOfFile,
    };

    CFileException(int cause = none, long os_error = -1, const char* file_name = nullptr);

    int m_cause;
    long m_lOsError;
    CString m_strFileName;
};

class EKZIP_API CArchiveException : public CException {
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };

    explicit CArchiveException(int cause = none, const char* file_name = nullptr);

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] EKZIP_API void AfxThrowMemoryException();
[[noreturn]] EKZIP_API void AfxThrowFileException(int cause, long os_error = -1,
                                                  const char* file_name = nullptr);
[[noreturn]] EKZIP_API void AfxThrowArchiveException(int cause, const char* file_name = nullptr);
