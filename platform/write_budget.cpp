// The budget that tests put on writes to simulate a full disk, shared by
// both backends.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <algorithm>
#include <atomic>

namespace ekzip::platform {

namespace {

std::atomic<uint64_t> write_budget{UINT64_MAX};

} // namespace

size_t WritableBytes(size_t count) {
    uint64_t left = write_budget.load(std::memory_order_relaxed);
    if (left == UINT64_MAX)
        return count;
    size_t allowed = static_cast<size_t>(std::min<uint64_t>(left, count));
    write_budget.store(left - allowed, std::memory_order_relaxed);
    return allowed;
}

void SetWriteBudgetForTesting(uint64_t max_bytes) {
    write_budget.store(max_bytes, std::memory_order_relaxed);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
