#include "platform/platform.h"

#include "platform/win32/windows_api.h"

#include <io.h>

namespace ekzip::platform {

namespace {

// What the system records of the file or folder at path, asked through an
// opening with no access (backup semantics let a folder be opened), so that
// the query never meets another opener's sharing rule.
std::optional<BY_HANDLE_FILE_INFORMATION> RecordedInformation(const std::string& path) {
    HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok)
        return std::nullopt;
    return info;
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileId id;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

} // namespace

uint32_t GetAttributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

bool PathExists(const std::string& path) {
    return _access(path.c_str(), 0) == 0;
}

// Opened for attribute access only and without sharing, as the size query
// always was; a folder cannot be opened this way.
uint32_t GetFileSize32(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kInvalidSize;
    DWORD size = ::GetFileSize(file, nullptr);
    CloseHandle(file);
    return size;
}

std::optional<uint64_t> GetFileSize64(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER size;
    BOOL ok = GetFileSizeEx(file, &size);
    CloseHandle(file);
    if (!ok)
        return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

std::optional<uint64_t> GetRecordedSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<FileId> GetFileId(const std::string& path) {
    std::optional<BY_HANDLE_FILE_INFORMATION> info = RecordedInformation(path);
    if (!info)
        return std::nullopt;
    return IdOf(*info);
}

std::optional<RecordedFile> GetRecordedFile(const std::string& path) {
    // Costs what GetFileAttributesExA's own opening costs.
    std::optional<BY_HANDLE_FILE_INFORMATION> info = RecordedInformation(path);
    if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    RecordedFile recorded;
    recorded.size = (static_cast<uint64_t>(info->nFileSizeHigh) << 32) | info->nFileSizeLow;
    recorded.id = IdOf(*info);
    return recorded;
}

} // namespace ekzip::platform
