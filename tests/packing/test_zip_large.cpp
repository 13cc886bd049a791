// Files of 4 GiB and more are stored as all their chunks and read back. The test packs a
// sparse file of 4 GiB + 1 byte, which takes a while, so it runs only when
// asked for:
//
//     EKZIP_LARGE_TESTS=1 build/<dir>/tests/ekzip_tests --gtest_filter='ZipLarge.*'

#include "tests/support/raw_archive.h"
#include "tests/support/scratch.h"
#include "tests/support/zip_run.h"
#include <ekzip/engine/ekzip_engine.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace ekzip::testing;

namespace {

bool LargeTestsWanted() {
    const char* wanted = std::getenv("EKZIP_LARGE_TESTS");
    return wanted && std::string(wanted) == "1";
}

} // namespace

TEST(ZipLarge, FileOfFourGibibytesAndOneByteIsStoredAsAllItsChunks) {
    if (!LargeTestsWanted())
        GTEST_SKIP() << "set EKZIP_LARGE_TESTS=1 to pack a 4 GiB file";
    constexpr uint64_t kLength = (uint64_t{1} << 32) + 1;
    ScratchDir dir;
    const std::string big = dir / "big.bin";
    WriteFile(big, "");
    std::filesystem::resize_file(big, kLength);

    ASSERT_EQ(ZipPaths(dir / "out.ezp", 0, {big}), 1);

    std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp", false);
    ASSERT_EQ(entries.size(), 4097u);
    uint64_t total = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].name, "big.bin##" + std::to_string(i) + "##");
        ASSERT_TRUE(entries[i].inflated_ok) << entries[i].name;
        ASSERT_EQ(entries[i].length, i + 1 < entries.size() ? 1048576u : 1u);
        total += entries[i].length;
    }
    EXPECT_EQ(total, kLength);

    // And the engine's own reader puts the whole file back.
    CekZipEngine reader(CString(dir / "out.ezp"), 0);
    ASSERT_EQ(reader.Unzip(CString(dir / "restored")), 1);
    EXPECT_EQ(std::filesystem::file_size(dir / "restored/big.bin"), kLength);
}
