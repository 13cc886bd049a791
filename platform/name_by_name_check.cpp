// The tests' folder check without the one call that resolves a path beneath
// a folder, as on an older system; Windows has no such call and ignores it.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <atomic>

namespace ekzip::platform {

namespace {

std::atomic<bool> name_by_name{false};

} // namespace

bool NameByNameCheckWanted() {
    return name_by_name.load(std::memory_order_relaxed);
}

void SetNameByNameCheckForTesting(bool wanted) {
    name_by_name.store(wanted, std::memory_order_relaxed);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
