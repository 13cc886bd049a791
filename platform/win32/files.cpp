/*
 * Opens, reads, writes, seeks and closes files through Win32 handles carried as FileHandle values.
 * OpenFile turns the access, share and creation choices into CreateFileA arguments, and its handle
 * serves the other calls until CloseFile ends it. Test hooks can make an open, a positioned read
 * or a close fail and can cut a write short, while opens that may change a file, copies and
 * removals pass the fuzz guard first.
 */
#include "platform/fuzz_guard.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "platform/win32/error_cause.h"

#include "platform/win32/windows_api.h"

#include <algorithm>

namespace ekzip::platform {

namespace {

DWORD DesiredAccessOf(Access access) {
    switch (access) {
    case Access::kWrite:
        return GENERIC_WRITE;
    case Access::kReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

// Share mode 0 is exclusive: no other opener may hold the file.
DWORD ShareModeOf(Share share) {
    // The Windows flags say what others may still do, so denying reads means sharing writes, and
    // the other way round.
    switch (share) {
    case Share::kDenyRead:
        return FILE_SHARE_WRITE;
    case Share::kDenyWrite:
        return FILE_SHARE_READ;
    case Share::kDenyNone:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:
        return 0;
    }
}

// Of the three, only CREATE_ALWAYS empties a file that exists; OPEN_ALWAYS keeps its contents and
// creates it when missing.
DWORD DispositionOf(Creation creation) {
    switch (creation) {
    case Creation::kCreateAlways:
        return CREATE_ALWAYS;
    case Creation::kOpenAlways:
        return OPEN_ALWAYS;
    default:
        return OPEN_EXISTING;
    }
}

HANDLE ToHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

} // namespace

FileHandle OpenFile(const std::string& path, Access access, Share share, Creation creation,
                    FileError& error, std::optional<FileState>* opened) {
    // Cleared first, so a failed open or a kCreateAlways one leaves no state from an earlier use.
    if (opened)
        opened->reset();
    if (access != Access::kRead || creation != Creation::kOpenExisting)
        GuardFuzzWrite(path, true);
    if (OpenFaultFor(path, error))
        return kNoFile;
    HANDLE handle = CreateFileA(path.c_str(), DesiredAccessOf(access), ShareModeOf(share), nullptr,
                                DispositionOf(creation), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = LastErrorFailure();
        return kNoFile;
    }
    // Asked only for the caller that wants it; the sharing rule already
    // holds, so this is the state that anything read after it starts from.
    if (opened && creation != Creation::kCreateAlways)
        *opened = GetFileState(reinterpret_cast<FileHandle>(handle));
    // Runs after the state was taken, so whatever the hook does to the file counts as a later
    // change.
    RunOpenedHook(path);
    NoteFileOpened(path, reinterpret_cast<FileHandle>(handle));
    return reinterpret_cast<FileHandle>(handle);
}

bool ReadFile(FileHandle file, void* buffer, size_t count, size_t& done, FileError& error) {
    // The system takes a 32-bit count. Without the limit a request of exactly 4 GiB would be cast
    // to 0 and look like the end of the file. A larger request is cut short, so callers go by
    // done, not count.
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(count, 0x7FFFFFFF));
    DWORD got = 0;
    done = 0;
    if (!::ReadFile(ToHandle(file), buffer, wanted, &got, nullptr)) {
        // A pipe whose writer is gone has simply ended.
        if (GetLastError() == ERROR_BROKEN_PIPE)
            return true;
        error = LastErrorFailure();
        return false;
    }
    done = got;
    return true;
}

bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, size_t count, size_t& done,
                FileError& error) {
    done = 0;
    if (ReadFaultFor(file, offset, count, error))
        return false;
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(count, 0x7FFFFFFF));
    DWORD got = 0;
    // On a handle opened for synchronous use, the offset in OVERLAPPED makes
    // this one read positioned; the system serializes reads of one handle.
    OVERLAPPED at{};
    // Offset 0x123456789, for example, splits into Offset 0x23456789 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!::ReadFile(ToHandle(file), buffer, wanted, &got, &at)) {
        // Unlike a plain read, a positioned one at or past the end fails with this code; it is
        // reported as success with done at 0, as ReadFile reports the end.
        if (GetLastError() == ERROR_HANDLE_EOF)
            return true;
        error = LastErrorFailure();
        return false;
    }
    done = got;
    return true;
}

bool WriteFile(FileHandle file, const void* buffer, size_t count, FileError& error) {
    const char* from = static_cast<const char*>(buffer);
    // Keeps the full request for the check after the loop; the wanted inside the loop is only the
    // size of one piece.
    const size_t wanted = count;
    count = WritableBytes(count); // what a test's budget lets through
    NoteFileWritten(file);
    while (count > 0) {
        DWORD wanted = static_cast<DWORD>(std::min<size_t>(count, 0x7FFFFFFF));
        DWORD put = 0;
        if (!::WriteFile(ToHandle(file), from, wanted, &put, nullptr)) {
            error = LastErrorFailure();
            return false;
        }
        if (put == 0) {
            error = {kDiskFull, ERROR_DISK_FULL}; // nothing more fits
            return false;
        }
        from += put;
        count -= put;
    }
    // True only when the budget cut the request: with 100 bytes asked and 60 allowed, the loop
    // writes 60, and the call then fails as a full disk would, leaving those 60 in the file.
    if (from - static_cast<const char*>(buffer) < static_cast<ptrdiff_t>(wanted)) {
        error = {kDiskFull, ERROR_DISK_FULL};
        return false;
    }
    return true;
}

// The offset may be negative when counted from the current position or the end, but a target
// before the start fails as kBadSeek. Going past the end succeeds and does not lengthen the file
// by itself. On failure position is left as it was.
bool SeekFile(FileHandle file, int64_t offset, SeekFrom from, uint64_t& position,
              FileError& error) {
    DWORD method = from == SeekFrom::kCurrent ? FILE_CURRENT
                   : from == SeekFrom::kEnd   ? FILE_END
                                              : FILE_BEGIN;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER reached;
    if (!SetFilePointerEx(ToHandle(file), distance, &reached, method)) {
        error = LastErrorFailure();
        return false;
    }
    position = static_cast<uint64_t>(reached.QuadPart);
    return true;
}

bool GetFileLength(FileHandle file, uint64_t& length, FileError& error) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(ToHandle(file), &size)) {
        error = LastErrorFailure();
        return false;
    }
    length = static_cast<uint64_t>(size.QuadPart);
    return true;
}

std::optional<FileState> GetFileState(FileHandle file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(ToHandle(file), &info))
        return std::nullopt;
    FileState state;
    state.length = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // In units of 100 ns since 1601; only equality is asked of it.
    uint64_t written = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                       info.ftLastWriteTime.dwLowDateTime;
    // A second holds 10,000,000 units, so 25,000,003 units become 2 seconds and 5,000,003 * 100 =
    // 500,000,300 nanoseconds.
    state.changed_seconds = static_cast<int64_t>(written / 10000000u);
    state.changed_nanoseconds = static_cast<int64_t>(written % 10000000u) * 100;
    return state;
}

void CloseFile(FileHandle file) {
    FileError ignored;
    CloseFile(file, ignored);
}

bool CloseFile(FileHandle file, FileError& error) {
    if (file == kNoFile)
        return true;
    FileError fault;
    const bool faulted = CloseFaultFor(file, fault);
    // Noted before the handle is closed, because the system may give the same value to another
    // thread's open as soon as it is free.
    NoteFileClosed(file);
    if (!CloseHandle(ToHandle(file))) {
        error = LastErrorFailure();
        return false;
    }
    // The handle is really closed even when a test asked for a failure, so callers must not close
    // it again. On success this resets error to an empty FileError.
    error = fault;
    return !faulted;
}

// FALSE lets the copy overwrite an existing file. The result carries no FileError, so the reason
// for a failure is not passed on.
bool CopyFileReplacing(const std::string& from, const std::string& to) {
    GuardFuzzWrite(to, true);
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool RemoveFile(const std::string& path) {
    GuardFuzzWrite(path, false);
    return DeleteFileA(path.c_str()) != 0;
}

} // namespace ekzip::platform
