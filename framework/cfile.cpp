/*
 * Puts the framework's file interface over a platform file handle, translating open flags into the
 * platform's enums and platform failures into CFileException with cause, system code and path.
 * handle_ tells whether a file is open, with kNoHandle for none, and the object closes the handle
 * it holds. Open reports failure by its result, while reading, writing, seeking and Close raise.
 * Open also records the file's state, which GetLengthAtOpen reads later and Close and Abort
 * discard.
 */
#include <ekzip/framework/cfile.h>

#include "platform/characters.h"
#include "platform/platform.h"

namespace platform = ekzip::platform;

namespace {

// The two low bits hold one value, not separate flags, so they are compared together; whatever is
// neither write nor read-write opens for reading.
platform::Access AccessOf(UINT flags) {
    switch (flags & 0x3) {
    case CFile::modeWrite:
        return platform::Access::kWrite;
    case CFile::modeReadWrite:
        return platform::Access::kReadWrite;
    default:
        return platform::Access::kRead;
    }
}

// No sharing flag at all means exclusive access, the same as shareExclusive.
platform::Share ShareOf(UINT flags) {
    switch (flags & 0x70) {
    case CFile::shareDenyWrite:
        return platform::Share::kDenyWrite;
    case CFile::shareDenyRead:
        return platform::Share::kDenyRead;
    case CFile::shareDenyNone:
        return platform::Share::kDenyNone;
    default:
        return platform::Share::kExclusive;
    }
}

// modeNoTruncate matters only beside modeCreate: alone it still asks for an existing file.
platform::Creation CreationOf(UINT flags) {
    if (!(flags & CFile::modeCreate))
        return platform::Creation::kOpenExisting;
    return (flags & CFile::modeNoTruncate) ? platform::Creation::kOpenAlways
                                           : platform::Creation::kCreateAlways;
}

// What ends the folder part of a path: a drive's colon as well on Windows.
constexpr std::string_view kNameSeparators = platform::kHasDrives ? "\\/:" : "/";

} // namespace

CFile::CFile() = default;

CFile::CFile(const char* path, UINT open_flags) {
    CFileException error;
    // When this raises, the destructor does not run, but a failed Open has left no handle to
    // close.
    if (!Open(path, open_flags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// Takes over a handle that is already open and closes it in the end. No state is recorded, so
// GetLengthAtOpen will ask for the present length.
CFile::CFile(std::intptr_t handle, const char* path) : handle_(handle), path_(path) {}

// A destructor must not raise, so a failed close goes unreported here; callers that need to know
// of a late write error call Close first.
CFile::~CFile() {
    if (handle_ != kNoHandle)
        platform::CloseFile(handle_);
}

BOOL CFile::Open(const char* path, UINT open_flags, CFileException* error) {
    // Drops a file that is still open, ignoring any error in closing it, so one object can open
    // several files in turn.
    Abort();
    path_ = path;
    platform::FileError failure;
    std::optional<platform::FileState> opened;
    handle_ = platform::OpenFile(path_.str(), AccessOf(open_flags), ShareOf(open_flags),
                                 CreationOf(open_flags), failure, &opened);
    state_at_open_.reset();
    // An open that yields no state still succeeds; only the record is absent.
    if (handle_ != kNoHandle && opened)
        state_at_open_ =
            StateAtOpen{opened->length, opened->changed_seconds, opened->changed_nanoseconds};
    if (handle_ != kNoHandle)
        return TRUE;
    if (error) {
        error->m_cause = failure.cause;
        error->m_lOsError = failure.os_error;
        error->m_strFileName = path_;
    }
    return FALSE;
}

// Reads until count bytes or the end of the file, so a short result always
// means the end was reached.
UINT CFile::Read(void* buffer, UINT count) {
    BYTE* into = static_cast<BYTE*>(buffer);
    UINT total = 0;
    while (total < count) {
        size_t done = 0;
        platform::FileError failure;
        if (!platform::ReadFile(handle_, into + total, count - total, done, failure))
            AfxThrowFileException(failure.cause, failure.os_error, path_);
        // Only zero bytes without a failure mean the end. A request for 100 that brings 60 goes
        // round again for the other 40.
        if (done == 0)
            break;
        total += static_cast<UINT>(done);
    }
    return total;
}

void CFile::Write(const void* buffer, UINT count) {
    // An empty write returns before the handle is used, so it succeeds even when no file is open.
    if (count == 0)
        return;
    platform::FileError failure;
    if (!platform::WriteFile(handle_, buffer, count, failure))
        AfxThrowFileException(failure.cause, failure.os_error, path_);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    // Any value other than current and end counts from the beginning.
    platform::SeekFrom origin = from == current ? platform::SeekFrom::kCurrent
                                : from == end   ? platform::SeekFrom::kEnd
                                                : platform::SeekFrom::kBegin;
    uint64_t position = 0;
    platform::FileError failure;
    if (!platform::SeekFile(handle_, offset, origin, position, failure))
        AfxThrowFileException(failure.cause, failure.os_error, path_);
    return position;
}

ULONGLONG CFile::GetPosition() const {
    uint64_t position = 0;
    platform::FileError failure;
    // A move by 0 from the current position changes nothing and reports where it is.
    if (!platform::SeekFile(handle_, 0, platform::SeekFrom::kCurrent, position, failure))
        AfxThrowFileException(failure.cause, failure.os_error, path_);
    return position;
}

ULONGLONG CFile::GetLength() const {
    uint64_t length = 0;
    platform::FileError failure;
    if (!platform::GetFileLength(handle_, length, failure))
        AfxThrowFileException(failure.cause, failure.os_error, path_);
    return length;
}

// The recorded length stays the same while the file grows or shrinks; GetLength asks anew each
// time.
ULONGLONG CFile::GetLengthAtOpen() const {
    return state_at_open_ ? state_at_open_->length : GetLength();
}

// Closing a file that is not open has nothing to do. A close that fails (a
// late write error) raises as a failed write does, the handle released.
void CFile::Close() {
    if (handle_ == kNoHandle)
        return;
    // The member is cleared before the close is tried, so that when this raises, the destructor
    // does not close the same handle again.
    const std::intptr_t handle = handle_;
    handle_ = kNoHandle;
    state_at_open_.reset();
    platform::FileError failure;
    if (!platform::CloseFile(handle, failure))
        AfxThrowFileException(failure.cause, failure.os_error, path_);
}

void CFile::Abort() {
    if (handle_ != kNoHandle)
        platform::CloseFile(handle_);
    handle_ = kNoHandle;
    state_at_open_.reset();
}

CString CFile::GetFileName() const {
    const std::string& path = path_.str();
    // A path without a separator is returned whole, and one that ends in a separator gives an
    // empty name.
    size_t last = platform::FindLastOf(path, kNameSeparators);
    return CString(last == platform::kNotFound ? path : path.substr(last + 1));
}
