#include "system.h"

#include <direct.h>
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

// The console is standard input here; redirected input is no terminal.
Answer AskOnTerminal(const std::string& question) {
    if (!IsConsole(STD_INPUT_HANDLE))
        return Answer::kNoTerminal;
    std::fprintf(stderr, "ekzip: %s [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string typed;
    for (int ch = std::getchar(); ch != EOF && ch != '\n'; ch = std::getchar())
        typed += static_cast<char>(ch);
    return IsYes(typed) ? Answer::kYes : Answer::kNo;
}

} // namespace ekzip::cli
