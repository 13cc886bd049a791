// The tests' failing keep, shared by both backends: giving a replacing file
// what it keeps of the old one fails, as on a file system that refuses it.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <atomic>

namespace ekzip::platform {

namespace {

std::atomic<long> keep_fault_error{0};

} // namespace

long KeepFaultFor() {
    return keep_fault_error.load(std::memory_order_relaxed);
}

void SetKeepFailureForTesting(long os_error) {
    keep_fault_error.store(os_error, std::memory_order_relaxed);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
