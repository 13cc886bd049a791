// libFuzzer target: the input spells a small tree of files, which is packed
// and read back. A storable file that does not come back exactly, or an
// unstorable one that comes back at all, is a crash.

#include "fuzz/round_trip_harness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ekzip::fuzzing::RoundTripHarness harness;
    std::string fault = harness.Run(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "round trip: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
