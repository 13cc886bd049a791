// Replays the fuzz targets' seed corpora in the normal build, so every build
// checks that no seed makes anything outside the extraction target, that the
// readers agree on every differential seed, and that every round-trip seed
// comes back as it went in.

#include "fuzz/archive_harness.h"
#include "fuzz/differential_harness.h"
#include "fuzz/round_trip_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs every seed of the corpus folder through the harness, which answers
// each with what went wrong or empty; returns how many seeds it ran.
template <class Harness> int ReplayCorpus(const char* folder) {
    fs::path corpus =
        fs::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / folder;
    EXPECT_TRUE(fs::is_directory(corpus)) << corpus.string();
    Harness harness;
    int replayed = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus, error)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(harness.Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "");
        ++replayed;
    }
    return replayed;
}

TEST(FuzzCorpus, EverySeedStaysInsideTheTarget) {
    EXPECT_GE(ReplayCorpus<ekzip::fuzzing::ArchiveHarness>("corpus"), 8);
}

TEST(FuzzCorpus, TheReadersAgreeOnEveryDifferentialSeed) {
    EXPECT_GE(ReplayCorpus<ekzip::fuzzing::DifferentialHarness>("corpus-differential"), 8);
}

TEST(FuzzCorpus, EveryRoundTripSeedComesBackExactly) {
    EXPECT_GE(ReplayCorpus<ekzip::fuzzing::RoundTripHarness>("corpus-round-trip"), 6);
}

} // namespace
