#include "interrupt.h"

#include "system.h"

#include <ekzip/ekzip.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace ekzip::cli {

namespace {

// Set once before any handler can run; the handler only reads it.
volatile std::sig_atomic_t end_line_on_terminal = 0;

// The command's own file: its path is written while no_own_file is set and
// read only while it is clear, so the handler never sees half a path.
char own_file[4096];
volatile std::sig_atomic_t no_own_file = 1;

// Only async-signal-safe work here: removing files and writing one line
// feed; the system backend then ends the process by the request.
extern "C" void CleanUpOnStop() {
    // The interrupted code may be about to read errno.
    int interrupted_errno = errno;
    ekzip::RemovePendingArchive();
    if (!no_own_file)
        RemoveFileInHandler(own_file);
    if (end_line_on_terminal)
        WriteLineFeedToStderr();
    errno = interrupted_errno;
}

} // namespace

void InstallInterruptHandlers() {
    end_line_on_terminal = IsStderrTerminal() ? 1 : 0;
    CallOnStopRequest(CleanUpOnStop);
}

void RemoveOnInterrupt(const char* path) {
    no_own_file = 1;
    if (!path || std::strlen(path) >= sizeof own_file)
        return;
    std::memcpy(own_file, path, std::strlen(path) + 1);
    no_own_file = 0;
}

} // namespace ekzip::cli
