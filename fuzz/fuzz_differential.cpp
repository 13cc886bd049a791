// libFuzzer target: arbitrary bytes as an archive, read by the listing,
// verify and extraction. Readers that disagree on it are a crash.

#include "fuzz/differential_harness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ekzip::fuzzing::DifferentialHarness harness;
    std::string disagreement = harness.Run(data, size);
    if (!disagreement.empty()) {
        std::fprintf(stderr, "the readers disagree: %s\n", disagreement.c_str());
        std::abort();
    }
    return 0;
}
