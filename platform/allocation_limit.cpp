#include "platform/allocation_limit.h"

#include "platform/platform.h"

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
