// The calls that restore files safely: what stands at a path without
// following reparse points, file identity, exclusive creation and a checked
// close. The rename over an existing file is the replacing files' own.
#include "platform/fuzz_guard.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "platform/win32/error_cause.h"

#include "platform/win32/windows_api.h"

namespace ekzip::platform {

namespace {

std::optional<FileId> IdOfHandle(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return std::nullopt;
    FileId id;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

} // namespace

PathKind GetPathKind(const std::string& path) {
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::kMissing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return PathKind::kLink;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::kFolder : PathKind::kFile;
}

bool CanWriteFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::optional<FileId> GetOwnFileId(const std::string& path) {
    if (GetPathKind(path) == PathKind::kLink)
        return std::nullopt;
    HANDLE file = CreateFileA(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<FileId> id = IdOfHandle(file);
    CloseHandle(file);
    return id;
}

std::optional<FileId> GetOpenFileId(FileHandle file) {
    return IdOfHandle(reinterpret_cast<HANDLE>(file));
}

FileHandle CreateNewFile(const std::string& path, FileError& error) {
    GuardFuzzWrite(path, false);
    // CREATE_NEW fails on anything at the path, a reparse point included.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = LastErrorFailure();
        return kNoFile;
    }
    return reinterpret_cast<FileHandle>(handle);
}

#if defined(EKZIP_TEST_HOOKS)

bool MakeFileLinkForTesting(const std::string& target, const std::string& link) {
    GuardFuzzWrite(link, false);
    // Developer mode lets a user without privileges make links.
    const DWORD unprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    bool made = CreateSymbolicLinkA(link.c_str(), target.c_str(), unprivileged) != 0 ||
                CreateSymbolicLinkA(link.c_str(), target.c_str(), 0) != 0;
    // Some systems say yes and make nothing.
    return made && GetPathKind(link) == PathKind::kLink;
}

bool ExchangePathsForTesting(const std::string& a, const std::string& b) {
    const std::string aside = a + ".exchanging";
    if (!MoveFileExA(a.c_str(), aside.c_str(), 0))
        return false;
    if (!MoveFileExA(b.c_str(), a.c_str(), 0)) {
        MoveFileExA(aside.c_str(), a.c_str(), 0);
        return false;
    }
    return MoveFileExA(aside.c_str(), b.c_str(), 0) != 0;
}

#endif // EKZIP_TEST_HOOKS

} // namespace ekzip::platform
