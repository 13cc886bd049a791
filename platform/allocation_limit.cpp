// The ceiling that tests put on zero-filled blocks, shared by both backends.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <atomic>
#include <cstdint>

namespace ekzip::platform {

namespace {

std::atomic<size_t> allocation_limit{SIZE_MAX};

} // namespace

bool AllocationAllowed(size_t bytes) {
    return bytes <= allocation_limit.load(std::memory_order_relaxed);
}

void SetAllocationLimitForTesting(size_t max_bytes) {
    allocation_limit.store(max_bytes, std::memory_order_relaxed);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
