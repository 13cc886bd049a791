// Memory does not follow declared sizes: an entry declaring 1 GiB, whose
// stream really gives 1 GiB of zeros from about 1 MB, is verified and
// restored in blocks of at most a couple of MiB.

#include "platform/platform.h"
#include "platform/test_hooks.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/format/verify.h>

#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <zlib.h>

namespace {

constexpr uint32_t kDeclared = 1u << 30;
constexpr size_t kLargestBlock = 3u << 20;

// "big.bin" holding 1 GiB of zeros: the raw deflate blocks of one mebibyte
// of zeros, flushed to a byte boundary, said 1024 times in one zlib stream.
std::string ArchiveOfAGibibyte() {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string zeros(1u << 20, '\0');
    std::string blocks(zeros.size(), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(blocks.data());
    stream.avail_out = static_cast<uInt>(blocks.size());
    deflate(&stream, Z_SYNC_FLUSH);
    blocks.resize(blocks.size() - stream.avail_out);
    deflateEnd(&stream);

    uLong check = adler32(0, nullptr, 0);
    std::string payload = "\x78\x9c";
    for (uint32_t i = 0; i < kDeclared / zeros.size(); ++i) {
        payload += blocks;
        check = adler32(check, reinterpret_cast<const Bytef*>(zeros.data()),
                        static_cast<uInt>(zeros.size()));
    }
    payload += std::string("\x03\x00", 2); // an empty last block
    for (int shift = 24; shift >= 0; shift -= 8)
        payload += static_cast<char>((check >> shift) & 0xFF);
    return "big.bin\n" + std::to_string(kDeclared) + "\n" + std::to_string(payload.size()) + "\n" +
           payload;
}

class ReaderMemory : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new ekzip::testing::ScratchDir;
        ekzip::testing::WriteFile(*scratch_ / "big.ezp", ArchiveOfAGibibyte());
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    std::string archive() const { return *scratch_ / "big.ezp"; }
    static ekzip::testing::ScratchDir* scratch_;
};
ekzip::testing::ScratchDir* ReaderMemory::scratch_ = nullptr;

TEST_F(ReaderMemory, VerifyInflatesAGibibyteInSmallBlocks) {
    ekzip::VerifyReport report;
    {
        ekzip::testing::AllocationLimit limit(kLargestBlock);
        report = ekzip::VerifyArchive(archive().c_str());
    }
    EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems[0].reason);
    EXPECT_EQ(report.bytes, kDeclared);
}

TEST_F(ReaderMemory, ExtractionWritesAsItInflates) {
    // The disk fills after 64 MiB: by then the extractor has written that
    // much from blocks far smaller, and the file is given up whole.
    ekzip::testing::ScratchDir out;
    ekzip::testing::RecordedEvents events;
    CekZipEngine engine(archive(), 0);
    int result = 0;
    {
        ekzip::testing::AllocationLimit limit(kLargestBlock);
        ekzip::testing::WriteBudget disk(64u << 20);
        result = engine.Unzip(out.path());
    }
    EXPECT_EQ(result, 0);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].cause, CFileException::diskFull); // the disk, not memory
    EXPECT_TRUE(ekzip::testing::FilesBelow(out.path()).empty());
}

// The whole process, zlib and every container included, within 16 MiB more
// than it holds before the run.
TEST_F(ReaderMemory, VerifyStaysWithinSixteenMebibytesOfAddressSpace) {
    std::string path = archive();
    std::optional<int> result = ekzip::platform::RunUnderMemoryCeilingForTesting(
        16u << 20,
        [](void* context) {
            return ekzip::VerifyArchive(static_cast<std::string*>(context)->c_str()).ok() ? 0 : 1;
        },
        &path);
    if (!result)
        GTEST_SKIP() << "no memory ceiling in this build";
    EXPECT_EQ(*result, 0);
}

} // namespace
