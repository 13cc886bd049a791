#include "system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

namespace ekzip::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

} // namespace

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

bool PathExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

bool IsStderrTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void WriteLineFeedToStderr() {
    ssize_t written = write(STDERR_FILENO, "\n", 1);
    (void)written; // nothing more can be done from a signal handler
}

void RemoveFileInHandler(const char* path) {
    unlink(path);
}

namespace {

void (*volatile stop_clean_up)() = nullptr;

extern "C" void OnStopSignal(int signal_number) {
    stop_clean_up();
    // Blocked while this handler runs, the signal raised again ends the
    // process by its default action as soon as the handler returns.
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

} // namespace

void CallOnStopRequest(void (*clean_up)()) {
    stop_clean_up = clean_up;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // One clean-up at a time: the others wait until the first has ended the
    // process.
    for (int signal_number : kStopSignals)
        sigaddset(&action.sa_mask, signal_number);
    for (int signal_number : kStopSignals) {
        struct sigaction before = {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal_number, &action, nullptr);
    }
}

bool IsStdoutTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

void UseBinaryStandardStreams() {}

bool WriteToStdout(const void* bytes, size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t written = write(STDOUT_FILENO, next, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        count -= static_cast<size_t>(written);
    }
    return true;
} // POSIX streams never translate

std::string CreatePrivateTempFile(void (*record)(const char* path)) {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/ekzip-stream.XXXXXX";
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int signal_number : kStopSignals)
        sigaddset(&stops, signal_number);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    int fd = mkstemp(name.data()); // owner-only, created exclusively
    if (fd >= 0)
        record(name.c_str());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0)
        return std::string();
    close(fd);
    return name;
}

bool IsInteractive() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

// The controlling terminal is used even when standard input or error are
// redirected; a process without one fails to open it at once.
std::optional<std::string> ReadLineOnTerminal(const std::string& prompt) {
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    ssize_t written = write(tty, prompt.data(), prompt.size());
    (void)written; // an unseen prompt still gets an answer read
    std::string typed;
    char ch = 0;
    bool ended = true;
    while (read(tty, &ch, 1) == 1) {
        if (ch == '\n') {
            ended = false;
            break;
        }
        typed += ch;
    }
    close(tty);
    if (ended && typed.empty())
        return std::nullopt; // the terminal's input ended: nobody answers
    return typed;
}

} // namespace ekzip::cli
