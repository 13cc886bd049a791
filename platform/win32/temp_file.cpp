// A restored file under a temporary name in its folder until it takes its
// final name: MoveFileExA without MOVEFILE_REPLACE_EXISTING for a new name,
// with it over an old one, whose attributes and security it takes first.
#include "platform/fuzz_guard.h"
#include "platform/platform.h"
#include "platform/replacing.h"
#include "platform/test_hooks.h"
#include "platform/win32/error_cause.h"

#include "platform/win32/windows_api.h"

#include <vector>

namespace ekzip::platform {

namespace {

std::optional<FileId> IdAt(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<FileId> id = GetOpenFileId(reinterpret_cast<FileHandle>(file));
    CloseHandle(file);
    return id;
}

// What a replacing file takes of the old one's attributes; a read-only file
// is never replaced, and a new file is an archive already.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kNewFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
constexpr SECURITY_INFORMATION kOwnership = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;

// A file system that keeps no security (FAT) has none to keep.
bool KeepsNoSecurity(DWORD code) {
    return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION;
}

// The old file's security descriptor (owner, group and access list); empty
// when it cannot be read, unread when the file system keeps none.
std::vector<unsigned char> SecurityOf(const std::string& path, bool& unread) {
    DWORD size = 0;
    GetFileSecurityA(path.c_str(), kOwnership | DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    unread = size == 0 && KeepsNoSecurity(GetLastError());
    std::vector<unsigned char> descriptor(size);
    if (size == 0 || !GetFileSecurityA(path.c_str(), kOwnership | DACL_SECURITY_INFORMATION,
                                       descriptor.data(), size, &size))
        descriptor.clear();
    return descriptor;
}

// Gives path the old file's security: its owner and group only where the
// process holds the privilege to give a file away, its access list always.
bool TakeSecurity(const std::string& path, std::vector<unsigned char>& descriptor) {
    if (descriptor.empty())
        return false;
    if (SetFileSecurityA(path.c_str(), kOwnership | DACL_SECURITY_INFORMATION, descriptor.data()))
        return true;
    const DWORD code = GetLastError();
    if (KeepsNoSecurity(code))
        return true;
    if (code != ERROR_INVALID_OWNER && code != ERROR_ACCESS_DENIED &&
        code != ERROR_PRIVILEGE_NOT_HELD)
        return false;
    return SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data()) != 0;
}

bool TakeAttributes(const std::string& path, DWORD old) {
    if (KeepFaultFor() != 0)
        return false;
    const DWORD kept = old & kKeptAttributes;
    if (kept == kNewFileAttributes)
        return true;
    return SetFileAttributesA(path.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL) != 0;
}

// What a replacing file at path could not take of the old one, or null.
const char* KeepWhatStood(const std::string& path, const StandingFile& old,
                          std::vector<unsigned char>& security, bool security_unread) {
    if (!TakeAttributes(path, old.permissions))
        return "restored, but the attributes of the file it replaced could not be kept";
    if (!security_unread && !TakeSecurity(path, security))
        return "restored, but the security of the file it replaced could not be kept";
    return nullptr;
}

} // namespace

FileHandle TempFile::Create(const OpenFolder& folder, const std::string& name,
                            const StandingFile& standing, FileError& error) {
    Remove();
    stopped_ = false;
    note_ = nullptr;
    replacing_ = standing.kind != PathKind::kMissing;
    const bool keeping = standing.kind == PathKind::kFile;
    const std::string final_path = PathBelow(folder, name);
    GuardFuzzWrite(final_path, false); // the temporary goes beside it
    // Every copy is made before the file is: once it exists, nothing that
    // can fail for memory stands between it and its record.
    name_ = final_path;
    std::vector<unsigned char> security;
    bool security_unread = false;
    if (keeping)
        security = SecurityOf(final_path, security_unread);
    PendingEntry& entry = ClaimPendingEntry();
    entry_ = &entry;
    entry.folder = kNoPendingFolder;
    entry.check_id = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = ReplacementPath(final_path, RandomPart());
        entry.name = temporary_;
        if (!AnnounceCreation(entry)) {
            Forget();
            stopped_ = true;
            error = {kGenericCause, 0};
            return kNoFile;
        }
        // FILE_SHARE_DELETE alone: nobody else reads or writes it, but an
        // interrupted run's handler may still delete it.
        HANDLE handle = CreateFileA(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD code = GetLastError();
        std::optional<FileId> id;
        if (handle != INVALID_HANDLE_VALUE)
            id = GetOpenFileId(reinterpret_cast<FileHandle>(handle));
        if (id) {
            id_ = *id;
            entry.id = id_;
            entry.check_id = true;
        }
        if (!EndCreation(entry, id.has_value())) { // an interruption began meanwhile
            if (handle != INVALID_HANDLE_VALUE) {
                CloseHandle(handle);
                DeleteFileA(temporary_.c_str());
            }
            entry_ = nullptr;
            stopped_ = true;
            error = {kGenericCause, 0};
            return kNoFile;
        }
        if (id) {
            folder_ = &folder;
            if (keeping)
                note_ = KeepWhatStood(temporary_, standing, security, security_unread);
            return reinterpret_cast<FileHandle>(handle);
        }
        if (handle != INVALID_HANDLE_VALUE) { // made, but its identity cannot be read
            CloseHandle(handle);
            DeleteFileA(temporary_.c_str());
            SetLastError(ERROR_ACCESS_DENIED);
        } else {
            SetLastError(code);
        }
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            continue;
        error = LastErrorFailure();
        Forget();
        return kNoFile;
    }
    error = {kAccessDenied, ERROR_FILE_EXISTS};
    Forget();
    return kNoFile;
}

TempFile::Placed TempFile::Place(FileHandle file, FileError& error) {
    if (!CloseFile(file, error))
        return Placed::kNotClosed;
    if (RemovalBegan()) { // the process is ending: nothing takes a name now
        Remove();
        stopped_ = true;
        error = {kGenericCause, 0};
        return Placed::kFailed;
    }
    GuardFuzzWrite(name_, false);
    if (replacing_) {
        if (!RenameReplacing(temporary_, name_, false, error))
            return Placed::kFailed;
        Forget();
        return Placed::kPlaced;
    }
    if (RenameFaultFor(name_, error))
        return Placed::kFailed;
    if (MoveFileExA(temporary_.c_str(), name_.c_str(), MOVEFILE_WRITE_THROUGH)) {
        Forget();
        return Placed::kPlaced;
    }
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return Placed::kTaken;
    error = LastErrorFailure();
    return Placed::kFailed;
}

void TempFile::Remove() {
    if (!Held())
        return;
    // Only the file this object made: never one that took its name since.
    if (folder_ && TakeBack(*entry_) && IdAt(temporary_) == std::optional<FileId>(id_))
        DeleteFileA(temporary_.c_str());
    Forget();
}

void TempFile::Forget() {
    if (entry_ && TakeBack(*entry_))
        ReleasePendingEntry(*entry_);
    entry_ = nullptr;
    folder_ = nullptr;
}

} // namespace ekzip::platform
