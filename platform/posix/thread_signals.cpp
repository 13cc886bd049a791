// A worker thread takes signals only once it runs: one delivered while the
// system (or a sanitizer's runtime) is still setting the thread up can end
// the process before its handler removes the run's files.
#include "platform/thread_start.h"

#include <csignal>
#include <pthread.h>
#include <utility>

namespace ekzip::platform {

std::thread StartThreadHoldingSignals(std::function<void()> body) {
    sigset_t held, before;
    sigfillset(&held);
    // A fault of the thread's own must still reach its handler at once.
    for (int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        sigdelset(&held, own);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    try {
        // The new thread inherits the held mask and gives itself back the
        // starter's before it runs body.
        std::thread thread([body = std::move(body), before] {
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            body();
        });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return thread;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
}

} // namespace ekzip::platform
