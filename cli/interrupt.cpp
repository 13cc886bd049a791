#include "interrupt.h"

#include "system.h"

#include <ekzip/ekzip.h>

#include <cerrno>
#include <csignal>

namespace ekzip::cli {

namespace {

// Set once before any handler can run; the handler only reads it.
volatile std::sig_atomic_t end_line_on_terminal = 0;

// Only async-signal-safe work here: removing one file, writing one line
// feed, and raising the signal again under its default action.
extern "C" void OnInterrupt(int signal_number) {
    // The interrupted code may be about to read errno.
    int interrupted_errno = errno;
    ekzip::RemovePendingArchive();
    if (end_line_on_terminal)
        WriteLineFeedToStderr();
    errno = interrupted_errno;
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// A signal the command was started to ignore (nohup, a background job of a
// shell without job control) stays ignored.
void Handle(int signal_number) {
    if (std::signal(signal_number, OnInterrupt) == SIG_IGN)
        std::signal(signal_number, SIG_IGN);
}

} // namespace

void InstallInterruptHandlers() {
    end_line_on_terminal = IsStderrTerminal() ? 1 : 0;
    Handle(SIGINT);
    Handle(SIGTERM);
}

} // namespace ekzip::cli
