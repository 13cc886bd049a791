// Folders of a restore opened by handle, one name at a time below the
// target, reparse points never followed. Each is held open without sharing
// deletion, so that neither it nor a folder above it can be renamed or
// replaced while files are made in it: the paths below it name what the
// handles hold.
#include "platform/platform.h"
#include "platform/replacing.h"
#include "platform/win32/error_cause.h"

#include "platform/win32/windows_api.h"

namespace ekzip::platform {

namespace {

constexpr DWORD kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE; // never FILE_SHARE_DELETE

HANDLE OpenFolderHandle(const std::string& path, DWORD flags) {
    return CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kFolderSharing, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool Missing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

} // namespace

OpenFolder::~OpenFolder() {
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

OpenFolder OpenTargetFolder(const std::string& path, FileError& error) {
    std::string kept = path; // copied before opening: a failed copy leaks nothing
    // The caller's own path: a reparse point on its way or at its end is theirs.
    HANDLE handle = OpenFolderHandle(path, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        error = LastErrorFailure();
        return OpenFolder();
    }
    return OpenFolder(reinterpret_cast<std::intptr_t>(handle), std::move(kept));
}

FolderFound OpenFolderBelow(const OpenFolder& parent, const std::string& name, bool create,
                            OpenFolder& folder, FileError& error) {
    std::string path = PathBelow(parent, name);
    HANDLE handle = OpenFolderHandle(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE && Missing(GetLastError())) {
        if (!create)
            return FolderFound::kMissing;
        // A folder made meanwhile by another run is as good as one made here.
        if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            error = LastErrorFailure();
            return FolderFound::kFailed;
        }
        handle = OpenFolderHandle(path, FILE_FLAG_OPEN_REPARSE_POINT);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        if (Missing(GetLastError()))
            return FolderFound::kMissing;
        error = LastErrorFailure();
        return FolderFound::kFailed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    FolderFound found = FolderFound::kOpened;
    if (!GetFileInformationByHandle(handle, &info)) {
        error = LastErrorFailure();
        found = FolderFound::kFailed;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        found = FolderFound::kLink;
    } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        found = FolderFound::kNotFolder;
    }
    if (found != FolderFound::kOpened) {
        CloseHandle(handle);
        return found;
    }
    folder = OpenFolder(reinterpret_cast<std::intptr_t>(handle), std::move(path));
    return found;
}

StandingFile LookAtFileIn(const OpenFolder& folder, const std::string& name) {
    const std::string path = PathBelow(folder, name);
    StandingFile standing;
    HANDLE file = CreateFileA(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    DWORD attributes;
    if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info)) {
        attributes = info.dwFileAttributes;
        standing.id.device = info.dwVolumeSerialNumber;
        standing.id.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    } else {
        attributes = GetFileAttributesA(path.c_str()); // a file nobody may open has them still
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return standing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        standing.kind = PathKind::kLink;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        standing.kind = PathKind::kFolder;
    else
        standing.kind = PathKind::kFile;
    standing.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    standing.permissions = attributes;
    return standing;
}

// Files are named by path below the target, so they go where the path
// leads whatever became of a held folder.
bool FolderStillInPlace(const OpenFolder&, const OpenFolder&) {
    return true;
}

} // namespace ekzip::platform
