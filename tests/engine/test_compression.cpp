// Packing with a chosen codec and level: every reader takes what each packs,
// the default stays what it was, and a choice the build cannot make is
// refused and changes nothing.
#include "format/deflater.h"
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/format/verify.h>

#include "tests/support/raw_archive.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/zip_run.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ekzip::testing;
using ekzip::Codec;

// Packs one fixed tree with different codecs and levels and holds the archives against independent
// readers and against each other. MakeTree gives the same bytes on every run and Packed turns them
// into one archive, so a change in whole-archive bytes can only come from the codec or the level.
// The tests compare against three things: the archive of an engine left at its default, pinned
// sizes and checksums, and a second archive packed with zlib at 1. Cases whose codec is not in the
// build are passed over or expected to be refused, as Built answers.
constexpr char kSeparator = ekzip::platform::kPathSeparator;

// Empty, tiny, compressible, incompressible, and one file of two chunks.
void MakeTree(const ScratchDir& dir) {
    WriteFile(dir / "tree/empty.txt", "");
    WriteFile(dir / "tree/tiny.txt", "a few bytes\n");
    WriteFile(dir / "tree/text.txt", std::string(50000, 'q') + RandomBytes(2000, 3));
    WriteFile(dir / "tree/random.bin", RandomBytes(70000, 4));
    // At 1,200,000 bytes this file is stored as two entries, so the archive holds six entries for
    // five files.
    WriteFile(dir / "tree/chunked.bin", RandomBytes(600000, 5) + std::string(600000, 'c'));
}

// The archive Zip writes of the tree; a null codec leaves the default alone.
std::string Packed(const ScratchDir& dir, const std::string& name, std::optional<Codec> codec,
                   int level) {
    const std::string archive = dir / name;
    CekZipEngine engine(archive.c_str(), ModeRelativePaths);
    if (codec) {
        // The choice belongs to this one engine and has to be made before Zip.
        EXPECT_TRUE(ekzip::SetCompression(engine, *codec, level));
    }
    engine.AddFile(CString((dir / "tree" + kSeparator).c_str()), 1);
    EXPECT_EQ(engine.Zip(), 1);
    return archive;
}

// The public Codec and the format layer's Codec are separate enums, so the value is mapped by name
// rather than cast. Anything other than kLibdeflate is asked about as zlib.
bool Built(Codec codec) {
    return ekzip::format::IsCodecBuilt(codec == Codec::kLibdeflate
                                           ? ekzip::format::Codec::kLibdeflate
                                           : ekzip::format::Codec::kZlib);
}

TEST(Compression, EveryReaderTakesWhatEachCodecAndLevelPacks) {
    ScratchDir dir;
    ScriptedUi ui;
    MakeTree(dir);
    // The engine's own default, with no choice made; the level passed here is not used, since the
    // codec is null.
    const std::string plain = ReadFile(Packed(dir, "default.ekz", std::nullopt, 0));
    // The empty file adds nothing and tiny.txt is left out; its 12 bytes are added where the sum
    // is checked.
    const std::string tree_bytes = ReadFile(dir / "tree/text.txt") +
                                   ReadFile(dir / "tree/random.bin") +
                                   ReadFile(dir / "tree/chunked.bin");
    for (Codec codec : {Codec::kZlib, Codec::kLibdeflate}) {
        if (!Built(codec))
            continue;
        for (int level : {0, 1, 6, 9}) {
            const std::string what = std::to_string(int(codec)) + "-" + std::to_string(level);
            SCOPED_TRACE("codec-level " + what);
            const std::string archive = Packed(dir, what + ".ekz", codec, level);
            // This must hold both ways: zlib at 6 gives the default archive exactly, and each
            // other pair must differ from it, which shows that codec and level both reach the
            // packer.
            EXPECT_EQ(ReadFile(archive) == plain, codec == Codec::kZlib && level == 6);

            // zlib itself inflates every payload to its declared length.
            std::string inflated;
            std::vector<RawEntry> entries = ReadRawArchiveFile(archive);
            // Four files of one entry each and two chunks of chunked.bin.
            ASSERT_EQ(entries.size(), 6u);
            for (const RawEntry& entry : entries) {
                EXPECT_TRUE(entry.length == 0 || entry.inflated_ok) << entry.name;
                // Level 0 stores the bytes as they are, and deflate's block headers come on top,
                // so a payload with data in it is longer than the data.
                if (level == 0 && entry.length > 0) {
                    EXPECT_GT(entry.compressed_length, entry.length) << entry.name;
                }
                inflated += entry.data;
            }
            // 52,000 + 70,000 + 1,200,000 bytes, and 12 for tiny.txt: 1,322,012. Chunks are summed
            // like any other entry.
            EXPECT_EQ(inflated.size(), tree_bytes.size() + 12);

            const ekzip::VerifyReport report = ekzip::VerifyArchive(archive.c_str(), 3);
            EXPECT_TRUE(report.ok());
            // Verification counts a chunked file once, so five here against the six raw entries
            // above.
            EXPECT_EQ(report.files, 5u);

            const std::string out = dir / ("out" + what);
            CekZipEngine unpacker(archive.c_str(), ModeRelativePaths);
            ASSERT_EQ(unpacker.Unzip(out.c_str()), 1);
            for (const char* name :
                 {"empty.txt", "tiny.txt", "text.txt", "random.bin", "chunked.bin"})
                EXPECT_TRUE(ReadFile(out + "/" + name) ==
                            ReadFile(dir / (std::string("tree/") + name)))
                    << name;
        }
    }
}

// The archive of one tree is the same bytes wherever it is packed: the
// Windows build under Wine and the native one must both give these.
TEST(Compression, EachCodecAndLevelPacksTheSameBytesOnEverySystem) {
    ScratchDir dir;
    ScriptedUi ui;
    MakeTree(dir);
    // Size and CRC-32 of the whole archive, headers included. Libdeflate at 6 and at 9 both give
    // 673064 bytes, so the size alone would not tell those two apart; the checksum does.
    struct Case {
        Codec codec;
        int level;
        size_t size;
        uint32_t crc;
    } cases[] = {
        {Codec::kZlib, 6, 673933, 0x8aff1c98},       {Codec::kZlib, 1, 676091, 0x32c1d2cd},
        {Codec::kLibdeflate, 6, 673064, 0x9b6785aa}, {Codec::kLibdeflate, 1, 673340, 0xca78da32},
        {Codec::kLibdeflate, 9, 673064, 0x5b9a9ebc},
    };
    for (const Case& c : cases) {
        if (!Built(c.codec))
            continue;
        SCOPED_TRACE(std::to_string(int(c.codec)) + " level " + std::to_string(c.level));
        const std::string archive = ReadFile(Packed(dir, "same.ekz", c.codec, c.level));
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(archive.data()), uInt(archive.size())));
        EXPECT_EQ(archive.size(), c.size);
        // Printed in hexadecimal so that a mismatch can be read against the table.
        EXPECT_EQ(crc, c.crc) << std::hex << crc;
    }
}

TEST(Compression, ChoicesTheBuildCannotMakeAreRefusedAndChangeNothing) {
    ScratchDir dir;
    ScriptedUi ui;
    MakeTree(dir);
    const std::string plain = ReadFile(Packed(dir, "default.ekz", std::nullopt, 0));
    // taken is what SetCompression must return. The first three levels lie outside what their
    // codec accepts here; the last row depends on the build.
    struct Case {
        Codec codec;
        int level;
        bool taken;
    } cases[] = {
        {Codec::kZlib, -1, false},
        {Codec::kZlib, 10, false},
        {Codec::kLibdeflate, 12, false},
        {Codec::kZlib, 6, true},
        {Codec::kLibdeflate, 6, Built(Codec::kLibdeflate)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.codec)) + " level " + std::to_string(c.level));
        const std::string archive = dir / "chosen.ekz";
        CekZipEngine engine(archive.c_str(), ModeRelativePaths);
        // A first choice that differs from the default, so that a refusal which fell back to the
        // default would show.
        EXPECT_TRUE(ekzip::SetCompression(engine, Codec::kZlib, 1));
        EXPECT_EQ(ekzip::SetCompression(engine, c.codec, c.level), c.taken);
        engine.AddFile(CString((dir / "tree" + kSeparator).c_str()), 1);
        ASSERT_EQ(engine.Zip(), 1);
        // A refused choice leaves the one before it, zlib at 1, in force.
        const bool as_level_one = !c.taken;
        // The one accepted zlib row asks for level 6, which is the default. Accepted libdeflate
        // must match neither the default nor, as a refused row does, zlib at 1.
        const bool as_default = c.taken && c.codec == Codec::kZlib;
        EXPECT_EQ(ReadFile(archive) == plain, as_default);
        if (as_level_one) {
            EXPECT_TRUE(ReadFile(archive) == ReadFile(Packed(dir, "one.ekz", Codec::kZlib, 1)));
        }
    }
}

} // namespace
