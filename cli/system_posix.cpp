#include "system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace ekzip::cli {

std::string CurrentFolder() {
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? std::string(folder) : std::string();
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsStderrTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void WriteLineFeedToStderr() {
    ssize_t written = write(STDERR_FILENO, "\n", 1);
    (void)written; // nothing more can be done from a signal handler
}

// The controlling terminal is used even when standard input or error are
// redirected; a process without one fails to open it at once.
Answer AskOnTerminal(const std::string& question) {
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return Answer::kNoTerminal;
    std::string prompt = "ekzip: " + question + " [y/N] ";
    ssize_t written = write(tty, prompt.data(), prompt.size());
    (void)written; // an unseen prompt still gets an answer read
    std::string typed;
    char ch = 0;
    while (read(tty, &ch, 1) == 1 && ch != '\n')
        typed += ch;
    close(tty);
    return IsYes(typed) ? Answer::kYes : Answer::kNo;
}

} // namespace ekzip::cli
