#include "system.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace ekzip::cli {

// The C runtime's narrow calls take the system code page, as the library does.
std::string CurrentFolder() {
    char folder[_MAX_PATH];
    return _getcwd(folder, sizeof folder) ? std::string(folder) : std::string();
}

bool IsFolder(const std::string& path) {
    struct _stat info;
    return _stat(path.c_str(), &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}

bool IsFile(const std::string& path) {
    struct _stat info;
    return _stat(path.c_str(), &info) == 0 && (info.st_mode & _S_IFDIR) == 0;
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((pattern + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

namespace {

// A console, not just a character device: the NUL device is one of those too.
bool IsConsole(DWORD std_handle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(std_handle), &mode) != 0;
}

} // namespace

bool IsStderrTerminal() {
    return IsConsole(STD_ERROR_HANDLE);
}

void WriteLineFeedToStderr() {
    _write(2, "\n", 1);
}

void RemoveFileInHandler(const char* path) {
    DeleteFileA(path);
}

namespace {

void (*volatile stop_clean_up)() = nullptr;
// Held while a file of the command's own is made and recorded: the handler,
// on a thread of its own, waits for it.
SRWLOCK own_file_lock = SRWLOCK_INIT;

// Runs on a thread of its own for every console control event: Ctrl-C,
// Ctrl-Break, the console closed, logoff, shutdown. FALSE passes the event
// on to the default handler, which ends the process as it would have.
BOOL WINAPI OnConsoleEvent(DWORD) {
    AcquireSRWLockExclusive(&own_file_lock);
    stop_clean_up();
    ReleaseSRWLockExclusive(&own_file_lock);
    return FALSE;
}

} // namespace

void CallOnStopRequest(void (*clean_up)()) {
    stop_clean_up = clean_up;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool IsStdoutTerminal() {
    return IsConsole(STD_OUTPUT_HANDLE);
}

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool WriteToStdout(const void* bytes, size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        unsigned piece = count > 0x10000000 ? 0x10000000u : static_cast<unsigned>(count);
        int written = _write(1, next, piece);
        if (written <= 0)
            return false;
        next += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// The user's own temporary folder; GetTempFileNameA creates the file under
// a name that no other file has.
std::string CreatePrivateTempFile(void (*record)(const char* path)) {
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH)
        return std::string();
    AcquireSRWLockExclusive(&own_file_lock);
    const bool made = GetTempFileNameA(folder, "ekz", 0, name) != 0;
    if (made)
        record(name);
    ReleaseSRWLockExclusive(&own_file_lock);
    return made ? name : std::string();
}

bool IsInteractive() {
    return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_ERROR_HANDLE);
}

// The console is standard input here; redirected input is no terminal.
std::optional<std::string> ReadLineOnTerminal(const std::string& prompt) {
    if (!IsConsole(STD_INPUT_HANDLE))
        return std::nullopt;
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    std::string typed;
    int ch = std::getchar();
    for (; ch != EOF && ch != '\n'; ch = std::getchar())
        typed += static_cast<char>(ch);
    if (ch == EOF && typed.empty())
        return std::nullopt; // the console's input ended: nobody answers
    return typed;
}

} // namespace ekzip::cli
