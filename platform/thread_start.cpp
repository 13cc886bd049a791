/*
 * Starts worker threads with signals held, after a countdown by which a test can make one chosen
 * start throw as if the system had no thread left.
 */
#include "platform/thread_start.h"

#include "platform/test_hooks.h"

#include <atomic>
#include <cerrno>
#include <system_error>

namespace ekzip::platform {

std::thread StartThread(std::function<void()> body) {
    if (ThreadStartRefused())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread refused for the test");
    return StartThreadHoldingSignals(std::move(body));
}

#if defined(EKZIP_TEST_HOOKS)

namespace {

// Starts left up to and including the one the tests refuse; 0: none.
std::atomic<unsigned> starts_until_refusal{0};

} // namespace

bool ThreadStartRefused() {
    unsigned left = starts_until_refusal.load(std::memory_order_relaxed);
    // A failed exchange reloads left, so no two starts take the same count: from 2, the first
    // start passes and the second sees 1 and is refused.
    while (left != 0 &&
           !starts_until_refusal.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
    }
    return left == 1;
}

void SetThreadStartFailureForTesting(unsigned nth) {
    starts_until_refusal.store(nth, std::memory_order_relaxed);
}

#endif // EKZIP_TEST_HOOKS

} // namespace ekzip::platform
