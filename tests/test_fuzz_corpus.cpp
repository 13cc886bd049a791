// Replays the fuzz target's seed corpus in the normal build, so every build
// checks that no seed makes anything outside the extraction target.

#include "fuzz/archive_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpus, EverySeedStaysInsideTheTarget) {
    fs::path corpus = fs::path(__FILE__).parent_path().parent_path() / "fuzz" / "corpus";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus.string();
    ekzip::fuzzing::ArchiveHarness harness;
    int replayed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(harness.Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "");
        ++replayed;
    }
    EXPECT_GE(replayed, 8);
}

} // namespace
