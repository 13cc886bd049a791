#include "platform/fuzz_guard.h"
#include "platform/platform.h"

#include "platform/win32/windows_api.h"

#include <memory>

namespace ekzip::platform {

namespace {

constexpr DWORD kPathRoom = 260;

// The answer of a call that fills a buffer of kPathRoom characters: it
// returns the length when the text fits, else the room it would need.
std::string FittedAnswer(const char* buffer, DWORD length) {
    if (length == 0 || length >= kPathRoom)
        return std::string();
    return std::string(buffer, length);
}

} // namespace

MakeDirResult MakeDirectory(const std::string& path) {
    GuardFuzzWrite(path, false);
    if (CreateDirectoryA(path.c_str(), nullptr))
        return MakeDirResult::kCreated;
    return GetLastError() == ERROR_PATH_NOT_FOUND ? MakeDirResult::kParentMissing
                                                  : MakeDirResult::kFailed;
}

std::string GetTempFolder() {
    char buffer[kPathRoom] = "";
    return FittedAnswer(buffer, GetTempPathA(kPathRoom, buffer));
}

std::string GetCurrentFolder() {
    char buffer[kPathRoom] = "";
    return FittedAnswer(buffer, GetCurrentDirectoryA(kPathRoom, buffer));
}

bool ListFolder(const std::string& folder, std::vector<DirEntry>& entries) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    // Closed on every way out, running out of memory for a name included.
    std::unique_ptr<void, decltype(&FindClose)> open_search(search, FindClose);
    entries.clear();
    do {
        DirEntry entry;
        entry.name = found.cFileName;
        entry.is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(std::move(entry));
    } while (FindNextFileA(search, &found));
    return true;
}

} // namespace ekzip::platform
