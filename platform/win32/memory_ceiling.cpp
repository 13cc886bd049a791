#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

namespace ekzip::platform {

// A job object could set such a ceiling; the tests do not need it there.
std::optional<int> RunUnderMemoryCeilingForTesting(size_t, int (*)(void*), void*) {
    return std::nullopt;
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
