// libFuzzer target: arbitrary bytes as an archive, fed to extraction, the
// listing and verify. Anything made outside the target folder is a crash.

#include "fuzz/archive_harness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ekzip::fuzzing::ArchiveHarness harness;
    std::string escaped = harness.Run(data, size);
    if (!escaped.empty()) {
        std::fprintf(stderr, "extraction made %s outside its target\n", escaped.c_str());
        std::abort();
    }
    return 0;
}
