#include "platform/fuzz_guard.h"
#include "platform/platform.h"
#include "platform/replacing.h"
#include "platform/test_hooks.h"
#include "platform/win32/error_cause.h"

#include "platform/win32/windows_api.h"

#include <atomic>
#include <random>
#include <utility>

namespace ekzip::platform {

// Different in every process and every call, so that concurrent runs never
// race for one name; CREATE_NEW settles the rare clash.
// Safe on several threads at once: the seed is taken once, the counter is
// atomic.
uint32_t RandomPart() {
    static const uint32_t seed = std::random_device()();
    static std::atomic<uint32_t> counter{0};
    return seed ^ (static_cast<uint32_t>(GetCurrentProcessId()) * 2654435761u) ^
           static_cast<uint32_t>(GetTickCount64()) ^ (++counter * 0x9E3779B9u);
}

bool CheckReplaceable(const std::string& final_path, FileError& error) {
    if (!PathExists(final_path))
        return true;
    if (OpenFaultFor(final_path, error))
        return false;
    HANDLE handle = CreateFileA(final_path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = LastErrorFailure();
        return false;
    }
    CloseHandle(handle);
    return true;
}

FileHandle CreateReplacement(const std::string& final_path, std::string& replacement_path,
                             PendingReplacement& pending, FileError& error) {
    GuardFuzzWrite(final_path, false); // the replacement goes beside it
    pending.Forget();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = ReplacementPath(final_path, RandomPart());
        if (!AnnounceReplacement(pending, path)) {
            error = {kGenericCause, 0}; // the process is being stopped
            return kNoFile;
        }
        // FILE_SHARE_DELETE alone: nobody else reads or writes it, but an
        // interrupted run's handler may still delete it. From here to the
        // end of the creation nothing allocates or locks: the handler's
        // thread waits for this step.
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD code = GetLastError();
        const bool made = handle != INVALID_HANDLE_VALUE;
        if (made)
            RunReplacementCreatedHook(final_path);
        if (!EndReplacement(pending, made)) { // an interruption began meanwhile
            if (made) {
                CloseHandle(handle);
                DeleteFileA(path.c_str());
            }
            error = {kGenericCause, 0};
            return kNoFile;
        }
        if (made) {
            replacement_path = std::move(path);
            return reinterpret_cast<FileHandle>(handle);
        }
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            continue;
        SetLastError(code);
        error = LastErrorFailure();
        pending.Forget();
        return kNoFile;
    }
    error = {kAccessDenied, ERROR_FILE_EXISTS};
    pending.Forget();
    return kNoFile;
}

bool RenameReplacing(const std::string& replacement_path, const std::string& final_path, bool sync,
                     FileError& error) {
    GuardFuzzWrite(replacement_path, false);
    GuardFuzzWrite(final_path, false);
    if (sync) {
        HANDLE handle = CreateFileA(replacement_path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        bool flushed = handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
        if (!flushed)
            error = LastErrorFailure();
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        if (!flushed)
            return false;
    }
    if (RenameFaultFor(final_path, error))
        return false;
    // Another run, or a scanner, may hold the old file for a moment.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(replacement_path.c_str(), final_path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        DWORD code = GetLastError();
        if (attempt == 20 || (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION)) {
            error = LastErrorFailure();
            return false;
        }
        Sleep(25);
    }
}

const std::intptr_t kNoPendingFolder = -1;

// Unguarded: the fuzz fence is not async-signal-safe, and the path is a
// temporary one, checked when it was created. Console control handlers run
// on a thread of their own, so the identity may be read by opening the file.
bool RemoveFileFromSignal(const PendingEntry& entry) {
    if (entry.check_id) {
        HANDLE file = CreateFileA(entry.name.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        BY_HANDLE_FILE_INFORMATION info;
        bool same = GetFileInformationByHandle(file, &info) &&
                    info.dwVolumeSerialNumber == entry.id.device &&
                    ((static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) ==
                        entry.id.inode;
        CloseHandle(file);
        if (!same)
            return false; // no longer the file this run made
    }
    return DeleteFileA(entry.name.c_str()) != 0;
}

// Never needed: the handler's thread waits for every creation to end.
bool RemoveFreshFileFromSignal(const PendingEntry&) {
    return false;
}

std::uintptr_t ThisThreadTag() {
    return GetCurrentThreadId();
}

void PauseFromSignal() {
    Sleep(0);
}

} // namespace ekzip::platform
