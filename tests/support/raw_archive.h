// Reads an archive's entries without the library: the three header lines are
// parsed by hand and every payload is inflated by zlib itself, so tests of
// the writer do not lean on the engine's own reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ekzip::testing {

struct RawEntry {
    std::string header; // the header's bytes exactly as stored
    std::string name;
    uint32_t length = 0;
    uint32_t compressed_length = 0;
    std::string data;         // the inflated payload, when kept
    bool inflated_ok = false; // one whole zlib stream of exactly length bytes
};

// Every entry of the archive's bytes, in order. A malformed archive (a cut
// header or payload, a number that is not plain digits) fails the test.
// keep_data false checks each payload but keeps none, for large archives.
std::vector<RawEntry> ReadRawArchive(const std::string& bytes, bool keep_data = true);

} // namespace ekzip::testing
