// Counts that the tests read to check lifetimes and calls: CekString and
// CStrList objects destroyed, and ftHardClose called, since the process
// started. Like the platform's test hooks (platform/test_hooks.h) they exist
// only in a build configured with EKZIP_TEST_HOOKS, and the names the tests
// call end in ForTesting; without the hooks the library's notes do nothing.
#pragma once

namespace ekzip {

#if defined(EKZIP_TEST_HOOKS)

unsigned long long HostStringsDestroyedForTesting();
unsigned long long HostListsDestroyedForTesting();
unsigned long long HardCloseCountForTesting();

// Asked by the library: one more of each.
void NoteHostStringDestroyed();
void NoteHostListDestroyed();
void NoteHardClose();

#else

inline void NoteHostStringDestroyed() {}
inline void NoteHostListDestroyed() {}
inline void NoteHardClose() {}

#endif

} // namespace ekzip
