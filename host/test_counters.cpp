/*
 * Keeps process-wide tallies that the Note functions raise and the ForTesting functions read;
 * without EKZIP_TEST_HOOKS it compiles to nothing, and the header's inline stubs serve the
 * callers.
 */
#include "host/test_counters.h"

#if defined(EKZIP_TEST_HOOKS)

#include <atomic>

namespace ekzip {

namespace {

// Atomic, so notes made on several threads at once are all counted.
std::atomic<unsigned long long> strings_destroyed{0};
std::atomic<unsigned long long> lists_destroyed{0};
std::atomic<unsigned long long> hard_closes{0};

} // namespace

void NoteHostStringDestroyed() {
    ++strings_destroyed;
}

void NoteHostListDestroyed() {
    ++lists_destroyed;
}

void NoteHardClose() {
    ++hard_closes;
}

unsigned long long HostStringsDestroyedForTesting() {
    return strings_destroyed.load();
}

unsigned long long HostListsDestroyedForTesting() {
    return lists_destroyed.load();
}

unsigned long long HardCloseCountForTesting() {
    return hard_closes.load();
}

} // namespace ekzip

#endif // EKZIP_TEST_HOOKS
