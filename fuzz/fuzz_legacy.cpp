// libFuzzer target: arbitrary bytes as a legacy single-stream archive, fed
// to its reader. Anything made outside the target folder, or a temporary
// file left behind, is a crash.

#include "fuzz/legacy_harness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ekzip::fuzzing::LegacyHarness harness;
    std::string stray = harness.Run(data, size);
    if (!stray.empty()) {
        std::fprintf(stderr, "legacy extraction left %s\n", stray.c_str());
        std::abort();
    }
    return 0;
}
