// The writer's work block: its sizes, its growth, and the fallback to
// smaller pieces when memory runs short (through the platform's allocation
// ceiling for tests).

#include "packing/work_block.h"
#include "platform/platform.h"
#include "tests/support/raw_archive.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"
#include "tests/support/zip_run.h"
#include <ekzip/engine/ekzip_engine.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

using ekzip::packing::OutputAreaSize;
using ekzip::packing::WorkBlock;
using namespace ekzip::testing;

namespace {

// A chunk of 1048576 bytes needs 1049632 bytes of output area, so the whole block is 2098208
// bytes. A ceiling of kFullBlock - 1 is therefore one byte too low for a whole chunk, while half a
// chunk still fits easily.
constexpr uint32_t kFullBlock = 1048576 + 1049632; // input and output of a whole chunk
// Half a chunk takes 524288 + 524820 = 1049108 bytes. As a ceiling it lets exactly one halving
// succeed.
constexpr uint32_t kHalfBlock = 524288 + 524820;

} // namespace

// The fraction is dropped: 524288 * 1.001 + 8 is 524820.288 and gives 524820. The block sizes used
// as ceilings below rest on these numbers, so another rounding would shift them too.
TEST(WorkBlock, OutputAreaIsInputTimesOnePointOOOnePlusEight) {
    EXPECT_EQ(OutputAreaSize(100), 108u);
    EXPECT_EQ(OutputAreaSize(200), 208u);
    EXPECT_EQ(OutputAreaSize(524288), 524820u);
    EXPECT_EQ(OutputAreaSize(1048576), 1049632u);
    EXPECT_EQ(1048576u + OutputAreaSize(1048576), 2098208u);
}

TEST(WorkBlock, GrowsByDoublingFromTheFirstPiece) {
    struct Step {
        uint32_t piece;
        uint32_t input; // d afterwards
    };
    // The steps share one block, so each starts from the size the last one left. A piece of 150
    // doubles 100 to 200, and 10 leaves the 200 alone, since the block does not shrink. For 5000,
    // one doubling gives only 800, so the piece's own size is taken instead of doubling on to
    // 6400.
    const Step steps[] = {
        {100, 100}, {150, 200}, {200, 200}, {10, 200}, {201, 400}, {5000, 5000}, {1048576, 1048576},
    };
    WorkBlock block;
    uint32_t limit = 1048576;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.piece);
        // Fit takes the piece and the limit by reference and may lower both, so it gets a copy
        // that can be compared with the step afterwards.
        uint32_t piece = step.piece;
        ASSERT_TRUE(block.Fit(piece, limit));
        EXPECT_EQ(piece, step.piece);
        EXPECT_EQ(block.input_size(), step.input);
        EXPECT_EQ(block.output_size(), OutputAreaSize(step.input));
        // Input and output lie in one allocation, the output area straight after the input area.
        // Its address therefore moves whenever the input size grows.
        EXPECT_EQ(block.output(), block.input() + step.input);
    }
    EXPECT_EQ(limit, 1048576u);
}

TEST(WorkBlock, IsZeroFilled) {
    WorkBlock block;
    uint32_t piece = 4096, limit = 1048576;
    ASSERT_TRUE(block.Fit(piece, limit));
    // Indexing from input() over both sizes also covers the output area, since the two areas
    // adjoin.
    for (uint32_t i = 0; i < block.input_size() + block.output_size(); ++i)
        ASSERT_EQ(block.input()[i], 0) << i;
}

// The full size does not fit under the ceiling, so Fit halves the limit to 524288 and cuts the
// piece to match. The caller has to read both values back, because the block holds only the
// lowered piece.
TEST(WorkBlock, HalvesThePieceLimitWhenMemoryIsShort) {
    AllocationLimit ceiling(kHalfBlock);
    WorkBlock block;
    uint32_t piece = 1048576, limit = 1048576;
    ASSERT_TRUE(block.Fit(piece, limit));
    EXPECT_EQ(limit, 524288u);
    EXPECT_EQ(piece, 524288u);
    EXPECT_EQ(block.input_size(), 524288u);

    // A smaller piece fits the block as it is; the limit stays lowered.
    piece = 1000;
    ASSERT_TRUE(block.Fit(piece, limit));
    EXPECT_EQ(block.input_size(), 524288u);
    EXPECT_EQ(limit, 524288u);
}

// TryFit takes the block Fit would take first, or changes nothing: the old
// block stays, and with it the size that later doubling starts from.
TEST(WorkBlock, TryFitTakesWhatFitTriesFirstOrChangesNothing) {
    WorkBlock block;
    uint32_t piece = 100, limit = 1048576;
    ASSERT_TRUE(block.Fit(piece, limit));
    ASSERT_TRUE(block.TryFit(150, limit));
    // As in Fit, the 150 bytes are met by doubling the 100 held before.
    EXPECT_EQ(block.input_size(), 200u);
    {
        AllocationLimit ceiling(kHalfBlock);
        // The address is compared as well as the size, which shows that the failed attempt did not
        // swap the block for another of equal size.
        const unsigned char* held = block.input();
        EXPECT_FALSE(block.TryFit(1048576, limit));
        EXPECT_EQ(block.input(), held);
        EXPECT_EQ(block.input_size(), 200u);
        // With the same request and ceiling, Fit goes on where TryFit stops: it halves the limit
        // and succeeds with 524288 bytes.
        piece = 1048576;
        ASSERT_TRUE(block.Fit(piece, limit));
        EXPECT_EQ(limit, 524288u);
        EXPECT_EQ(block.input_size(), 524288u);
    }
}

// A failed size is halved only while it is at least 2048. 3000 may therefore be tried again as
// 1500, but a failure at 1500 or at 2047 is final. The lowered limit stays lowered even when Fit
// fails, and the block then holds no memory.
TEST(WorkBlock, GivesUpBelow2048Bytes) {
    struct Case {
        uint32_t piece;
        size_t ceiling;
        bool fits;
        uint32_t limit_after;
    };
    // The ceilings sit right at the edge. 1500 bytes need 1500 + 1509 = 3009, which the first case
    // just allows and the second misses by one byte. 2047 bytes need 2047 + 2057, one more than
    // the third case gives.
    const Case cases[] = {
        {3000, 1500 + 1509, true, 1500},     // 3000 fails, half of it still fits
        {3000, 1500 + 1508, false, 1500},    // 3000 fails, 1500 fails: that is the end
        {2047, 2047 + 2056, false, 1048576}, // below 2048 at once: no halving
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ceiling);
        AllocationLimit ceiling(c.ceiling);
        WorkBlock block;
        uint32_t piece = c.piece, limit = 1048576;
        EXPECT_EQ(block.Fit(piece, limit), c.fits);
        EXPECT_EQ(limit, c.limit_after);
        EXPECT_EQ(block.input() != nullptr, c.fits);
    }
}

// The limit lowered for the first file holds for the rest of the run. The second file has 716800
// bytes, less than a whole chunk, so under the full limit it would be one entry with a plain name.
// Here it becomes 524288 + 192512 bytes with chunk marks.
TEST(ZipMemory, LaterFilesAreCutToTheLoweredPieceLimit) {
    ScratchDir dir;
    std::string first = RandomBytes(1048577, 21), second = RandomBytes(700 * 1024, 22);
    std::string third = RandomBytes(100, 23);
    WriteFile(dir / "first.bin", first);
    WriteFile(dir / "second.bin", second);
    WriteFile(dir / "third.bin", third);
    // One byte short of a full block, so the first chunk of first.bin already forces the halving.
    AllocationLimit ceiling(kFullBlock - 1);

    ASSERT_EQ(ZipPaths(dir / "out.ezp", ModeShowMessages,
                       {dir / "first.bin", dir / "second.bin", dir / "third.bin"}),
              1);

    std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"first.bin##0##", 524288},  {"first.bin##1##", 524288},  {"first.bin##2##", 1},
        {"second.bin##0##", 524288}, {"second.bin##1##", 192512}, {"third.bin", 100},
    };
    ASSERT_EQ(entries.size(), expected.size());
    std::string joined;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].first);
        EXPECT_EQ(entries[i].length, expected[i].second);
        EXPECT_TRUE(entries[i].inflated_ok) << entries[i].name;
        joined += entries[i].data;
    }
    // The joined data shows that the cuts neither lose nor repeat bytes where one piece ends and
    // the next begins.
    EXPECT_EQ(joined, first + second + third);
}

// small.txt fits under the ceiling and is packed first, but big.bin fails at 3000 and again at
// 1500 bytes. That ends the whole run instead of leaving out one file: Zip returns 0, and the
// entry already packed does not produce an archive.
TEST(ZipMemory, NoBlockAtAllWritesNoArchive) {
    for (int mode : {static_cast<int>(ModeShowMessages), 0}) {
        SCOPED_TRACE(mode);
        ScratchDir dir;
        ScriptedUi ui;
        WriteFile(dir / "small.txt", "fits under the ceiling");
        WriteFile(dir / "big.bin", std::string(3000, 'x'));
        WriteFile(dir / "after.txt", "never reached");
        AllocationLimit ceiling(1000);

        EXPECT_EQ(ZipPaths(dir / "out.ezp", mode,
                           {dir / "small.txt", dir / "big.bin", dir / "after.txt"}),
                  0);

        EXPECT_FALSE(std::filesystem::exists(dir / "out.ezp"));
        // The single message also shows that the run stopped there, as after.txt is not mentioned.
        // Without ModeShowMessages the outcome is the same, only silent.
        if (mode & ModeShowMessages)
            EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                                      "Zip file " + (dir / "big.bin") +
                                      " error: Could not allocate memory to compress file."});
        else
            EXPECT_TRUE(ui.messages.empty());
        // The progress display must get its finishing call on this early way out too.
        ASSERT_FALSE(ui.progress.empty());
        EXPECT_TRUE(ui.progress.back().finished);
    }
}

TEST(ZipMemory, EachRunStartsWithTheWholePieceLimit) {
    ScratchDir dir;
    std::string content = RandomBytes(1048576, 31);
    WriteFile(dir / "m.bin", content);
    {
        // The ceiling ends with this scope, so the second run has memory for a whole chunk again.
        // If the lowered limit outlived a run, full.ezp would also hold two entries.
        AllocationLimit ceiling(kFullBlock - 1);
        ASSERT_EQ(ZipPaths(dir / "low.ezp", 0, {dir / "m.bin"}), 1);
    }
    ASSERT_EQ(ZipPaths(dir / "full.ezp", 0, {dir / "m.bin"}), 1);
    EXPECT_EQ(ReadRawArchiveFile(dir / "low.ezp").size(), 2u);
    std::vector<RawEntry> full = ReadRawArchiveFile(dir / "full.ezp");
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].name, "m.bin");
    EXPECT_EQ(full[0].data, content);
}
