// This program replaces the global operator new so that the n-th allocation
// from a chosen moment fails, as running out of memory there would.
#pragma once

namespace ekzip::testing {

// From now on, n more allocations succeed and the one after them fails, as
// does every one after it until StopFailingAllocations.
void FailAllocationsAfter(long n);
void StopFailingAllocations();

} // namespace ekzip::testing
