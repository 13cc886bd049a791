// The ceiling that tests put on zero-filled blocks, shared by both backends.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <atomic>
#include <cstdint>
#include <thread>

namespace ekzip::platform {

namespace {

std::atomic<size_t> allocation_limit{SIZE_MAX};
std::atomic<size_t> other_threads_limit{SIZE_MAX};
// The thread that set other_threads_limit, which it does not bind.
std::atomic<std::thread::id> limit_setter;

} // namespace

bool AllocationAllowed(size_t bytes) {
    if (bytes > allocation_limit.load(std::memory_order_relaxed))
        return false;
    return bytes <= other_threads_limit.load(std::memory_order_relaxed) ||
           std::this_thread::get_id() == limit_setter.load(std::memory_order_relaxed);
}

void SetAllocationLimitForTesting(size_t max_bytes) {
    allocation_limit.store(max_bytes, std::memory_order_relaxed);
}

void SetOtherThreadsAllocationLimitForTesting(size_t max_bytes) {
    limit_setter.store(std::this_thread::get_id(), std::memory_order_relaxed);
    other_threads_limit.store(max_bytes, std::memory_order_relaxed);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
