// CFile: a binary file on disk with the framework's open flags, sharing
// rules and exceptions; CMemFile: the same interface over a growing buffer.
#pragma once

#include "cobject.h"
#include "cstring.h"
#include "exceptions.h"

#include <cstdint>
#include <optional>

class EKZIP_API CFile : public CObject {
public:
    enum OpenFlags : unsigned int {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000, // no sharing flag: exclusive access
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    // Opens the file or throws CFileException.
    CFile(const char* path, UINT open_flags);
    // Takes over a file that the platform opened; errors name path.
    CFile(std::intptr_t handle, const char* path);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Returns FALSE on failure and, when error is given, fills its cause,
    // OS error and file name instead of throwing.
    virtual BOOL Open(const char* path, UINT open_flags, CFileException* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    // The length the file had when Open succeeded, where the system told it
    // while opening; otherwise asked now, as GetLength does.
    ULONGLONG GetLengthAtOpen() const;
    // What the system told of the file while Open opened it: its length and
    // the time it last recorded a change to it, only to compare for equality.
    struct StateAtOpen {
        ULONGLONG length = 0;
        LONGLONG changed_seconds = 0;
        LONGLONG changed_nanoseconds = 0;
    };
    // Empty when no file is open or the system did not tell it.
    const std::optional<StateAtOpen>& GetStateAtOpen() const { return state_at_open_; }
    // A close that fails leaves as CFileException*, the file closed anyway.
    virtual void Close();
    // Closes without throwing, whatever the state.
    virtual void Abort();

    // Last component of the path given to the last Open, also after a failure.
    CString GetFileName() const;
    CString GetFilePath() const { return path_; }
    bool IsOpen() const { return handle_ != kNoHandle; }
    // The system's handle of the open file, -1 when none is open, for
    // queries the framework does not make itself.
    std::intptr_t GetOsHandle() const { return handle_; }

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
    CString path_;
    std::optional<StateAtOpen> state_at_open_;
};

class EKZIP_API CMemFile : public CFile {
public:
    explicit CMemFile(UINT grow_bytes = 1024);
    ~CMemFile() override;

    BOOL Open(const char*, UINT, CFileException* = nullptr) override { return FALSE; }
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return position_; }
    ULONGLONG GetLength() const override { return length_; }
    void Close() override;
    void Abort() override { Close(); }

    // Hands the buffer to the caller, who releases it with free(); null when
    // nothing was written. The file is empty afterwards.
    BYTE* Detach();

private:
    void Grow(size_t needed);

    UINT grow_bytes_;
    BYTE* buffer_ = nullptr;
    size_t capacity_ = 0;
    size_t length_ = 0;
    size_t position_ = 0;
};
