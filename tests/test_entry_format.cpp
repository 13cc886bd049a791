/*
 * Checks the text form of an entry header from both sides: how names and numbers are formatted and
 * parsed, and how ArchiveReader takes headers back off a file. The header tests call the format
 * functions directly on strings. Most reader tests write bytes to a scratch file and go through
 * WalkHeaders, which collects headers until the reader reports something other than an entry; the
 * rest use a reader directly for byte runs, skips, a missing file and sharing.
 */
#include "format/archive_reader.h"
#include "format/entry.h"

#include "support/archive_bytes.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ekzip::format::ArchiveReader;
using ekzip::format::EntryHeader;
using ekzip::format::HeaderRead;
using ekzip::testing::ScratchDir;

TEST(EntryHeader, WrittenAsThreeLinesLessLeadingBackslashes) {
    using ekzip::format::FormatEntryHeader;
    EXPECT_EQ(FormatEntryHeader("e.txt", 0, 0), std::string("e.txt\n0\n0\n"));
    EXPECT_EQ(FormatEntryHeader("big.bin", 1048576, 1049632), "big.bin\n1048576\n1049632\n");
    // Both one and two leading backslashes go entirely, while those inside the name stay.
    EXPECT_EQ(FormatEntryHeader("\\data\\a\\x.txt", 1, 9), "data\\a\\x.txt\n1\n9\n");
    EXPECT_EQ(FormatEntryHeader("\\\\srv\\s\\x.txt##0##", 1, 9), "srv\\s\\x.txt##0##\n1\n9\n");
}

TEST(EntryHeader, ChunkNamesAndTheirBase) {
    using ekzip::format::SplitChunkName;
    EXPECT_EQ(ekzip::format::ChunkName("report.dat", 12), "report.dat##12##");
    struct Case {
        const char* name;
        const char* base;
        int index;
        bool chunked;
    };
    // A name counts as a chunk only if it ends in "##", so "a##b.bin" keeps its whole name as
    // base. The index belongs to the first "##": "x##" has no digits there and gives 0, and
    // "a##b##7##" gives 0, not 7, because "b" follows the first mark.
    const Case cases[] = {
        {"a.bin##3##", "a.bin", 3, true},
        {"a.bin##0##", "a.bin", 0, true},
        {"a.bin#", "a.bin#", 0, false},
        {"a##b.bin", "a##b.bin", 0, false},
        {"x##", "x", 0, true},
        {"sub\\r.txt##24##", "sub\\r.txt", 24, true},
        {"a##b##7##", "a", 0, true}, // the base ends at the first "##"
        {"", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ekzip::format::ChunkRef ref = SplitChunkName(c.name);
        EXPECT_EQ(ref.base, c.base);
        EXPECT_EQ(ref.index, c.index);
        EXPECT_EQ(ref.chunked, c.chunked);
    }
}

TEST(EntryHeader, NumbersReadAsAtoiDoes) {
    using ekzip::format::ParseHeaderNumber;
    EXPECT_EQ(ParseHeaderNumber("1048576"), 1048576u);
    EXPECT_EQ(ParseHeaderNumber("  \t42"), 42u);
    EXPECT_EQ(ParseHeaderNumber("+7"), 7u);
    EXPECT_EQ(ParseHeaderNumber("12abc"), 12u);
    // Text without digits and empty text both give 0, so the result alone does not tell them from
    // a written zero.
    EXPECT_EQ(ParseHeaderNumber("abc"), 0u);
    EXPECT_EQ(ParseHeaderNumber(""), 0u);
    // The sign is applied and the result wraps to 32 unsigned bits.
    EXPECT_EQ(ParseHeaderNumber("-1"), 0xFFFFFFFFu);
}

// Reads every header of bytes written to a scratch file.
struct HeaderWalk {
    // Complete headers in file order, followed by the partial one if the walk ended in kCutShort.
    std::vector<EntryHeader> headers;
    HeaderRead last = HeaderRead::kEntry;
};
HeaderWalk WalkHeaders(const std::string& bytes) {
    ScratchDir dir;
    std::string path = dir / "a.ezp";
    ekzip::testing::WriteFile(path, bytes);
    ArchiveReader reader(path);
    HeaderWalk walk;
    EntryHeader header;
    // The assignment sits in the condition so that last keeps the result that ended the loop. One
    // header object serves every call, and push_back stores a copy of it.
    while ((walk.last = reader.ReadEntryHeader(header)) == HeaderRead::kEntry) {
        walk.headers.push_back(header);
        // A payload is skipped only if both lengths are nonzero. With a length of 0 the next
        // header is looked for right after the number lines, whatever the compressed length says.
        if (header.length && header.compressed_length)
            reader.Skip(header.compressed_length);
    }
    if (walk.last == HeaderRead::kCutShort)
        walk.headers.push_back(header);
    return walk;
}

TEST(ArchiveReader, WhereTheArchiveEnds) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t complete;
        HeaderRead last;
        // Null means no partial header is expected; an empty string still expects one, with an
        // empty name.
        const char* partial_name;
    };
    const std::string one = ekzip::testing::EntryBytes("a.txt", "hello");
    // Only an end exactly between entries is kEnd. One byte of a further header is enough for
    // kCutShort, and the last number needs its line feed: "b.txt\n0\n0" is cut short although its
    // digits are all there.
    const Case cases[] = {
        {"empty file", "", 0, HeaderRead::kEnd, nullptr},
        {"after a complete entry", one, 1, HeaderRead::kEnd, nullptr},
        {"inside the name", one + "b.t", 1, HeaderRead::kCutShort, "b.t"},
        {"after the name's line feed", one + "b.txt\n", 1, HeaderRead::kCutShort, "b.txt"},
        {"inside the length line", one + "b.txt\n12", 1, HeaderRead::kCutShort, "b.txt"},
        {"compressed length without its line feed", one + "b.txt\n0\n0", 1, HeaderRead::kCutShort,
         "b.txt"},
        {"a lone line feed", "\n", 0, HeaderRead::kCutShort, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeaderWalk walk = WalkHeaders(c.bytes);
        EXPECT_EQ(walk.last, c.last);
        // WalkHeaders appends the partial header to the complete ones, so one entry plus "b.t"
        // gives two headers, of which 2 - 1 = 1 is complete.
        size_t complete = walk.headers.size() - (c.partial_name ? 1 : 0);
        EXPECT_EQ(complete, c.complete);
        if (c.partial_name) {
            EXPECT_EQ(walk.headers.back().name, c.partial_name);
        }
    }
}

TEST(ArchiveReader, NamesKeepEveryByteButTheLineFeed) {
    std::string name = "caf\xE9 \xFF\x80\t\r\x01.txt";
    HeaderWalk walk = WalkHeaders(ekzip::testing::RawEntryBytes(name, "0", "0", ""));
    ASSERT_EQ(walk.headers.size(), 1u);
    EXPECT_EQ(walk.headers[0].name, name);
}

TEST(ArchiveReader, NumberLinesByAtoiAtAnyLength) {
    // Long runs of leading blanks and trailing text do not change a value.
    std::string length = std::string(5000, ' ') + "77";
    // A zero with 5000 letters behind it still reads as 0, so the walk skips no payload and ends
    // after this entry.
    std::string compressed = "0" + std::string(5000, 'x');
    HeaderWalk walk = WalkHeaders(ekzip::testing::RawEntryBytes("n", length, compressed, ""));
    ASSERT_EQ(walk.headers.size(), 1u);
    EXPECT_EQ(walk.headers[0].length, 77u);
    EXPECT_EQ(walk.headers[0].compressed_length, 0u);
}

// Regression: a long run of leading zeros was cut short before its digits.
TEST(ArchiveReader, LeadingZerosOfAnyLengthKeepTheValue) {
    const std::string zeros(5000, '0');
    // The zeros may follow blanks and a sign: minus, 5000 zeros and a 5 wrap to 4294967291. A
    // blank after the first digit ends the number, so a 5 behind it does not count.
    const struct {
        std::string line;
        uint32_t value;
    } cases[] = {
        {zeros + "77", 77u},
        {"  -" + zeros + "5", static_cast<uint32_t>(-5)},
        {"+" + zeros + "9x", 9u},
        {zeros, 0u},
        {"00 5", 0u}, // atoi stops at the blank
        {zeros + " 5", 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 8) + "... of " + std::to_string(c.line.size()));
        HeaderWalk walk = WalkHeaders(ekzip::testing::RawEntryBytes("n", c.line, "0", ""));
        ASSERT_EQ(walk.headers.size(), 1u);
        EXPECT_EQ(walk.headers[0].length, c.value);
    }
}

TEST(ArchiveReader, OverlongNameIsConsumedButNotKept) {
    std::string name(ekzip::format::kMaxKeptNameLength + 10, 'n');
    HeaderWalk walk = WalkHeaders(ekzip::testing::RawEntryBytes(name, "0", "0", "") +
                                  ekzip::testing::RawEntryBytes("next", "0", "0", ""));
    // Two headers show that the ten surplus bytes were read up to the line feed; left unread, they
    // would have become the second name.
    ASSERT_EQ(walk.headers.size(), 2u);
    EXPECT_TRUE(walk.headers[0].name_cut);
    EXPECT_EQ(walk.headers[0].name.size(), ekzip::format::kMaxKeptNameLength);
    EXPECT_EQ(walk.headers[1].name, "next");
    // WalkHeaders reuses its header object, so this also checks that the flag is cleared for the
    // next entry.
    EXPECT_FALSE(walk.headers[1].name_cut);
}

TEST(ArchiveReader, RunsSkipsAndPositionsAcrossTheBuffer) {
    ScratchDir dir;
    std::string bytes = ekzip::testing::RandomBytes(300000, 3);
    std::string path = dir / "r.bin";
    ekzip::testing::WriteFile(path, bytes);
    ArchiveReader reader(path);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.Length(), bytes.size());

    // ReadByte gives byte values as unsigned, while a plain char may be negative from 0x80 up,
    // hence the cast.
    EXPECT_EQ(reader.ReadByte(), static_cast<unsigned char>(bytes[0]));
    std::string run(70000, '\0');
    ASSERT_EQ(reader.Read(run.data(), run.size()), run.size());
    EXPECT_EQ(run, bytes.substr(1, run.size()));
    reader.Skip(100000);
    // One byte, a run of 70000 and a skip of 100000 add up to 170001.
    EXPECT_EQ(reader.Position(), 170001u);
    EXPECT_EQ(reader.ReadByte(), static_cast<unsigned char>(bytes[170001]));
    std::string tail(200000, '\0');
    // Only 300000 - 170002 = 129998 bytes are left, so the 200000 asked for come back short and
    // the count tells how much of tail was filled.
    EXPECT_EQ(reader.Read(tail.data(), tail.size()), bytes.size() - 170002);
    EXPECT_EQ(reader.ReadByte(), ArchiveReader::kEndOfFile);
    EXPECT_EQ(reader.Remaining(), 0u);

    reader.Skip(5); // past the end: every read meets the end of the file
    EXPECT_EQ(reader.Position(), bytes.size() + 5);
    EXPECT_EQ(reader.ReadByte(), ArchiveReader::kEndOfFile);
}

// A reader without a file reports kEnd just as it does for an empty archive, so a caller needs
// IsOpen to tell the two apart.
TEST(ArchiveReader, MissingArchiveReadsAsEnded) {
    ScratchDir dir;
    ArchiveReader reader(dir / "missing.ezp");
    EXPECT_FALSE(reader.IsOpen());
    EntryHeader header;
    EXPECT_EQ(reader.ReadEntryHeader(header), HeaderRead::kEnd);
    EXPECT_EQ(reader.ReadByte(), ArchiveReader::kEndOfFile);
}

TEST(ArchiveReader, OpenDoesNotLockOthersOut) {
    ScratchDir dir;
    std::string path = dir / "shared.ezp";
    ekzip::testing::WriteFile(path, "abc");
    ArchiveReader reader(path);
    ASSERT_TRUE(reader.IsOpen());
    ekzip::platform::FileError error;
    // Asking for write access matters: this opening would fail if the reader, still alive here,
    // denied others the right to write.
    ekzip::platform::FileHandle other = ekzip::platform::OpenFile(
        path, ekzip::platform::Access::kReadWrite, ekzip::platform::Share::kDenyNone,
        ekzip::platform::Creation::kOpenExisting, error);
    EXPECT_NE(other, ekzip::platform::kNoFile);
    // EXPECT_NE lets the test run on after a failure, so the handle is checked again before it is
    // closed.
    if (other != ekzip::platform::kNoFile)
        ekzip::platform::CloseFile(other);
}

} // namespace
