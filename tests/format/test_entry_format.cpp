/*
 * Checks the archive's entry format from its text form up to inflated payloads. The first tests
 * take the helpers that write headers, split chunk names, parse numbers and look for control
 * characters. The next feed hand-made archives to ArchiveReader, largely through WalkHeaders,
 * which writes the bytes to a scratch file and collects headers until one is not a whole entry.
 * They pin down where an archive ends, what counts as damage, and that buffer limits do not show.
 * The last test inflates payloads both in turn and by position and compares the outcomes.
 */
#include "format/archive_reader.h"
#include "format/entry.h"
#include "format/entry_inflater.h"
#include "format/inflate_buffer.h"

#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using ekzip::format::ArchiveReader;
using ekzip::format::EntryHeader;
using ekzip::format::HeaderRead;
using ekzip::testing::ScratchDir;

// The lines are name, length and compressed length, each closed by a line feed. Two leading
// backslashes go as one does, while those inside the name and a chunk suffix stay.
TEST(EntryHeader, WrittenAsThreeLinesLessLeadingBackslashes) {
    using ekzip::format::FormatEntryHeader;
    EXPECT_EQ(FormatEntryHeader("e.txt", 0, 0), std::string("e.txt\n0\n0\n"));
    EXPECT_EQ(FormatEntryHeader("big.bin", 1048576, 1049632), "big.bin\n1048576\n1049632\n");
    EXPECT_EQ(FormatEntryHeader("\\data\\a\\x.txt", 1, 9), "data\\a\\x.txt\n1\n9\n");
    EXPECT_EQ(FormatEntryHeader("\\\\srv\\s\\x.txt##0##", 1, 9), "srv\\s\\x.txt##0##\n1\n9\n");
}

// In these cases a name is chunked when it ends in "##". "a##b.bin" has the mark only inside and
// stays whole, while "x##" is chunked with index 0 although it holds no number.
TEST(EntryHeader, ChunkNamesAndTheirBase) {
    using ekzip::format::SplitChunkName;
    EXPECT_EQ(ekzip::format::ChunkName("report.dat", 12), "report.dat##12##");
    struct Case {
        const char* name;
        const char* base;
        int index;
        bool chunked;
    };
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

// This parser is lenient: it passes over blanks, takes a sign, stops at the first other character
// and gives 0 without digits. ArchiveReader is stricter and reports a length such as "+5" as
// damage.
TEST(EntryHeader, NumbersReadAsAtoiDoes) {
    using ekzip::format::ParseHeaderNumber;
    EXPECT_EQ(ParseHeaderNumber("1048576"), 1048576u);
    EXPECT_EQ(ParseHeaderNumber("  \t42"), 42u);
    EXPECT_EQ(ParseHeaderNumber("+7"), 7u);
    EXPECT_EQ(ParseHeaderNumber("12abc"), 12u);
    EXPECT_EQ(ParseHeaderNumber("abc"), 0u);
    EXPECT_EQ(ParseHeaderNumber(""), 0u);
    // The negative value wraps round to the largest 32-bit number.
    EXPECT_EQ(ParseHeaderNumber("-1"), 0xFFFFFFFFu);
}

// Reads every header of bytes written to a scratch file.
struct HeaderWalk {
    // The complete entries in order, followed by the partly read header if the archive was cut
    // short.
    std::vector<EntryHeader> headers;
    // The result that ended the walk, never kEntry once WalkHeaders returns.
    HeaderRead last = HeaderRead::kEntry;
};
HeaderWalk WalkHeaders(const std::string& bytes) {
    ScratchDir dir;
    std::string path = dir / "a.ezp";
    ekzip::testing::WriteFile(path, bytes);
    ArchiveReader reader(path);
    HeaderWalk walk;
    EntryHeader header;
    // Headers and payloads alternate in the file, so the payload has to be passed before the next
    // header can be read.
    while ((walk.last = reader.ReadEntryHeader(header)) == HeaderRead::kEntry) {
        walk.headers.push_back(header);
        if (header.length && header.compressed_length)
            reader.Skip(header.compressed_length);
    }
    // The partial header is kept so that a test can look at the name read so far. After damage
    // nothing is added.
    if (walk.last == HeaderRead::kCutShort)
        walk.headers.push_back(header);
    return walk;
}

// Names are checked several bytes at a time: every byte value, at every
// place of names of up to three words, among bytes on either side of the
// bounds, is found exactly when it is a control character.
TEST(EntryHeader, ControlCharactersFoundAtEveryPlace) {
    // The fills lie next to the bounds: a blank is one above 0x1F, and 0x7E and 0x80 stand on
    // either side of 0x7F. 0xFF has every bit set, which would show a carry or sign slip between
    // neighbouring bytes.
    const unsigned char neighbours[] = {' ', 'a', 0x7E, 0x80, 0xFF};
    // Up to 24 bytes, three words of eight, with the lengths between leaving a tail of each size.
    // That makes 300 places, tried with 5 fills and 256 values.
    for (size_t length = 1; length <= 24; ++length)
        for (unsigned char fill : neighbours)
            for (size_t at = 0; at < length; ++at)
                for (int value = 0; value < 256; ++value) {
                    std::string name(length, static_cast<char>(fill));
                    name[at] = static_cast<char>(value);
                    const bool control = value < 0x20 || value == 0x7F;
                    ASSERT_EQ(ekzip::format::HasControlCharacter(name), control)
                        << "byte " << value << " at " << at << " of " << length;
                }
    EXPECT_FALSE(ekzip::format::HasControlCharacter(""));
}

// Only the end of the file right after a complete entry, or in an empty file, is a clean end. A
// header begun but not finished is kCutShort, even if just its last line feed is lacking.
TEST(ArchiveReader, WhereTheArchiveEnds) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t complete;
        HeaderRead last;
        const char* partial_name;
    };
    const std::string one = ekzip::testing::EntryBytes("a.txt", "hello");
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
        // The walk also holds the partial header, which is not counted: one entry followed by
        // "b.t" gives two headers, of which one is complete.
        size_t complete = walk.headers.size() - (c.partial_name ? 1 : 0);
        EXPECT_EQ(complete, c.complete);
        // Null means that no partial header is expected. The empty name of the lone line feed is a
        // partial one and is compared.
        if (c.partial_name) {
            EXPECT_EQ(walk.headers.back().name, c.partial_name);
        }
    }
}

// Bytes of 0x80 and above come back as they are, with no decoding, as do blanks and a "#" inside
// the name.
TEST(ArchiveReader, NamesKeepEveryByteButControlCharacters) {
    std::string name = "caf\xE9 \xFF\x80 #~.txt";
    HeaderWalk walk = WalkHeaders(ekzip::testing::RawEntryBytes(name, "0", "0", ""));
    ASSERT_EQ(walk.headers.size(), 1u);
    EXPECT_EQ(walk.headers[0].name, name);
}

// A header is read as an entry only in the form the writer gives it; any
// other is damage, and reading stops there.
TEST(ArchiveReader, OnlyWhatTheWriterWritesIsAnEntry) {
    struct Case {
        const char* what;
        std::string name, length, compressed;
        bool sound;
    };
    const Case cases[] = {
        {"plain numbers", "a", "1048576", "1", true},
        {"both 0", "a", "0", "0", true},
        {"the largest 32-bit value", "a", "4294967295", "1", true},
        {"a value beyond 32 bits", "a", "4294967296", "1", false},
        // Wrapped to 32 bits these would read as a sound empty entry, and as
        // an entry of one byte.
        {"both values 2^32", "a", "4294967296", "4294967296", false},
        {"2^32 + 1 beside 1", "a", "4294967297", "1", false},
        {"a sign", "a", "+5", "9", false},
        {"a negative number", "a", "-1", "9", false},
        {"a leading blank", "a", " 5", "9", false},
        {"a trailing blank", "a", "5", "9 ", false},
        {"a leading zero", "a", "05", "9", false},
        {"a run of zeros", "a", std::string(5000, '0'), "0", false},
        {"a carriage return", "a", "5\r", "9", false},
        {"no digits", "a", "", "0", false},
        {"text after the digits", "a", "12abc", "9", false},
        {"length 0 with a payload", "a", "0", "5", false},
        {"a length without a payload", "a", "5", "0", false},
        {"a tab in the name", "a\tb", "0", "0", false},
        {"a carriage return in the name", "a\r", "0", "0", false},
        {"a delete in the name", "a\x7F", "0", "0", false},
        {"the last control character in the name", "a\x1F", "0", "0", false},
        {"a blank in the name", "a b", "0", "0", true},
        {"a NUL in the name", std::string("a\0b", 3), "0", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A sound case that declares a compressed length of 1 gets that one byte. A damaged one
        // needs no payload, because reading stops at its header.
        std::string payload(c.compressed == "0" || !c.sound ? 0 : 1, 'x');
        // The second entry shows where the reader went on: after a sound header it must be found,
        // so two headers are expected, and after damage it must not.
        HeaderWalk walk =
            WalkHeaders(ekzip::testing::RawEntryBytes(c.name, c.length, c.compressed, payload) +
                        ekzip::testing::RawEntryBytes("next", "0", "0", ""));
        if (c.sound) {
            EXPECT_EQ(walk.headers.size(), 2u);
        } else {
            EXPECT_EQ(walk.last, HeaderRead::kDamaged);
            EXPECT_TRUE(walk.headers.empty());
        }
    }
}

// The ten bytes beyond the limit must still be read up to the line feed. Left in place, they would
// be taken for the length line, and the entry after would be lost.
TEST(ArchiveReader, OverlongNameIsConsumedButNotKept) {
    std::string name(ekzip::format::kMaxKeptNameLength + 10, 'n');
    HeaderWalk walk = WalkHeaders(ekzip::testing::RawEntryBytes(name, "0", "0", "") +
                                  ekzip::testing::RawEntryBytes("next", "0", "0", ""));
    ASSERT_EQ(walk.headers.size(), 2u);
    // The flag is what tells a shortened name from one that is just as long as the limit.
    EXPECT_TRUE(walk.headers[0].name_cut);
    EXPECT_EQ(walk.headers[0].name.size(), ekzip::format::kMaxKeptNameLength);
    EXPECT_EQ(walk.headers[1].name, "next");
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

    // Positions from here on: 1 after this byte, 70001 after the run, 170001 after the skip and
    // 170002 after the next byte.
    EXPECT_EQ(reader.ReadByte(), static_cast<unsigned char>(bytes[0]));
    std::string run(70000, '\0');
    ASSERT_EQ(reader.Read(run.data(), run.size()), run.size());
    EXPECT_EQ(run, bytes.substr(1, run.size()));
    reader.Skip(100000);
    EXPECT_EQ(reader.Position(), 170001u);
    EXPECT_EQ(reader.ReadByte(), static_cast<unsigned char>(bytes[170001]));
    std::string tail(200000, '\0');
    // Asks for 200000 bytes where 300000 - 170002 = 129998 are left: a read across the end returns
    // the count it got.
    EXPECT_EQ(reader.Read(tail.data(), tail.size()), bytes.size() - 170002);
    EXPECT_EQ(reader.ReadByte(), ArchiveReader::kEndOfFile);
    EXPECT_EQ(reader.Remaining(), 0u);

    reader.Skip(5); // past the end: every read meets the end of the file
    // The position goes on counting past the end, to 300005, and is not held at the length.
    EXPECT_EQ(reader.Position(), bytes.size() + 5);
    EXPECT_EQ(reader.ReadByte(), ArchiveReader::kEndOfFile);
}

// Headers lie at every offset of the reader's buffer, some across its end:
// each reads back as written, however it falls.
TEST(ArchiveReader, HeadersReadAlikeWhereverTheBufferEnds) {
    std::string bytes;
    std::vector<std::string> names;
    for (size_t i = 0; bytes.size() < 300000; ++i) {
        // The run of 0 to 96 letters varies the length of the entries, which moves their headers
        // about against the buffer. The number at the end keeps the names distinct.
        names.push_back("d/" + std::string(i % 97, 'n') + std::to_string(i));
        const std::string payload(i % 5, 'p');
        // The payloads are skipped and not inflated, so 7 need not be their true length. An empty
        // one must declare 0, since one zero length beside another value is damage.
        bytes += ekzip::testing::RawEntryBytes(names.back(), payload.empty() ? "0" : "7",
                                               std::to_string(payload.size()), payload);
    }
    // The leading zero makes this header damaged. Ending on kDamaged with the full count of
    // headers shows that the walk kept in step up to the last entry.
    bytes += ekzip::testing::RawEntryBytes("bad", "05", "1", "x");
    HeaderWalk walk = WalkHeaders(bytes);
    ASSERT_EQ(walk.headers.size(), names.size());
    EXPECT_EQ(walk.last, HeaderRead::kDamaged);
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(walk.headers[i].name, names[i]);
        ASSERT_EQ(walk.headers[i].compressed_length, i % 5);
        ASSERT_EQ(walk.headers[i].length, i % 5 == 0 ? 0u : 7u);
    }
}

// How a walk moves past each payload: the reader itself is the same.
enum class Passing { kSkip, kRead, kSkipThenRead };

// A walk that skips payloads past the buffer reads small at the next
// header; one that reads them refills the buffer whole. Headers longer than
// several such reads, names cut, payloads that end inside and far past the
// buffer, and a header cut by the end of the file read alike whichever way
// the payloads are passed.
TEST(ArchiveReader, HeadersReadAlikeHoweverPayloadsArePassed) {
    // Lengths just below and above 4096 as well as far beyond it, so that a name's line feed falls
    // both inside and past a small read.
    const size_t name_lengths[] = {1, 60, 4090, 4097, 9000, 20000, 40000};
    const size_t payload_lengths[] = {0, 3, 4000, 4096, 5000, 70000, 140000};
    std::string bytes;
    std::vector<EntryHeader> written;
    std::vector<std::string> payloads;
    for (size_t i = 0; i < 40; ++i) {
        const size_t name_length = name_lengths[i % std::size(name_lengths)];
        // Both lists have seven lengths, so each name length meets one fixed payload length: at i
        // = 2 a name of 4090 bytes stands before a payload of 140000.
        const size_t payload_length = payload_lengths[(i * 3) % std::size(payload_lengths)];
        const std::string name =
            std::string(name_length - 1, char('a' + i % 26)) + char('a' + i % 7);
        EntryHeader header;
        // The header expected back is the kept part of the name, with the flag set when something
        // was cut off.
        header.name = name.substr(0, ekzip::format::kMaxKeptNameLength);
        header.name_cut = name.size() > ekzip::format::kMaxKeptNameLength;
        // Any length but 0 would do beside a payload, as nothing is inflated here.
        header.length = payload_length == 0 ? 0 : 9;
        header.compressed_length = uint32_t(payload_length);
        // Line feeds in the payloads: a header looked for in one is misread.
        std::string payload = ekzip::testing::RandomBytes(payload_length, unsigned(i));
        for (size_t at = 0; at < payload.size(); at += 37)
            payload[at] = '\n';
        bytes += ekzip::testing::RawEntryBytes(name, std::to_string(header.length),
                                               std::to_string(payload_length), payload);
        written.push_back(header);
        payloads.push_back(payload);
    }
    // A name line and the start of a length line with no line feed: the last header must come back
    // as cut short, with its name kept.
    bytes += "cut\n12";

    ScratchDir dir;
    const std::string path = dir / "a.ezp";
    ekzip::testing::WriteFile(path, bytes);
    for (Passing passing : {Passing::kSkip, Passing::kRead, Passing::kSkipThenRead}) {
        SCOPED_TRACE(static_cast<int>(passing));
        ArchiveReader reader(path);
        EntryHeader header;
        for (size_t i = 0; i < written.size(); ++i) {
            ASSERT_EQ(reader.ReadEntryHeader(header), HeaderRead::kEntry) << i;
            ASSERT_EQ(header.name, written[i].name) << i;
            ASSERT_EQ(header.name_cut, written[i].name_cut) << i;
            ASSERT_EQ(header.length, written[i].length) << i;
            ASSERT_EQ(header.compressed_length, written[i].compressed_length) << i;
            // The mixed way skips even entries and reads odd ones. As the lengths repeat after
            // seven entries, an odd number, each pairing is passed in both ways over fourteen.
            const bool read =
                passing == Passing::kRead || (passing == Passing::kSkipThenRead && i % 2 == 1);
            if (read) {
                std::string payload(header.compressed_length, '\0');
                ASSERT_EQ(reader.Read(payload.data(), payload.size()), payload.size()) << i;
                ASSERT_EQ(payload, payloads[i]) << i;
            } else {
                reader.Skip(header.compressed_length);
            }
        }
        EXPECT_EQ(reader.ReadEntryHeader(header), HeaderRead::kCutShort);
        EXPECT_EQ(header.name, "cut");
        // A header that is cut short has used up the rest of the file.
        EXPECT_EQ(reader.Remaining(), 0u);
    }
}

// A reader without a file gives kEnd, just as an empty archive does, so a caller that must tell
// the two apart has to ask IsOpen.
TEST(ArchiveReader, MissingArchiveReadsAsEnded) {
    ScratchDir dir;
    ArchiveReader reader(dir / "missing.ezp");
    EXPECT_FALSE(reader.IsOpen());
    EntryHeader header;
    EXPECT_EQ(reader.ReadEntryHeader(header), HeaderRead::kEnd);
    EXPECT_EQ(reader.ReadByte(), ArchiveReader::kEndOfFile);
}

// While the reader holds the file, a second handle that also wants to write must still open.
TEST(ArchiveReader, OpenDoesNotLockOthersOut) {
    ScratchDir dir;
    std::string path = dir / "shared.ezp";
    ekzip::testing::WriteFile(path, "abc");
    ArchiveReader reader(path);
    ASSERT_TRUE(reader.IsOpen());
    ekzip::platform::FileError error;
    ekzip::platform::FileHandle other = ekzip::platform::OpenFile(
        path, ekzip::platform::Access::kReadWrite, ekzip::platform::Share::kDenyNone,
        ekzip::platform::Creation::kOpenExisting, error);
    EXPECT_NE(other, ekzip::platform::kNoFile);
    // The check above does not stop the test, so the handle is closed only if there is one.
    if (other != ekzip::platform::kNoFile)
        ekzip::platform::CloseFile(other);
}

// A payload passed over and read later at its place gives what it gives
// when read in its turn: the outcome, the bytes, and a reader left where it
// was. Whole payloads, one too large to be held whole, each way of failing.
TEST(EntryInflater, APayloadReadAtItsPlaceIsThePayloadReadInItsTurn) {
    using ekzip::format::InflateOutcome;
    using ekzip::testing::Deflate;
    using ekzip::testing::EntryBytes;
    using ekzip::testing::RawEntryBytes;
    // One stream of ten bytes serves several entries: declared as 20 it comes out short, as 5
    // long, and as 100000000 it claims far more than so few bytes can back.
    const std::string ten = Deflate("ten bytes!");
    const std::string bytes =
        EntryBytes("small.txt", "a small file") +
        EntryBytes("large.bin", ekzip::testing::RandomBytes(1048576 + 300, 4)) +
        RawEntryBytes("short.txt", "20", std::to_string(ten.size()), ten) +
        RawEntryBytes("long.txt", "5", std::to_string(ten.size()), ten) +
        RawEntryBytes("damaged.txt", "10", "17", "not a zlib stream") +
        RawEntryBytes("unbacked.txt", "100000000", std::to_string(ten.size()), ten) +
        EntryBytes("after.txt", "after the failures") + RawEntryBytes("cut.txt", "10", "1000", ten);
    ScratchDir dir;
    const std::string path = dir / "a.ezp";
    ekzip::testing::WriteFile(path, bytes);
    ArchiveReader reader(path);
    ekzip::format::InflateBuffer compressed, inflated;
    using Status = ekzip::format::InflateStatus;
    // In the order of the entries above. The cut one has to be last, since its payload claims 1000
    // bytes and the file ends before them.
    const std::vector<Status> expected = {Status::kExact, Status::kExact,   Status::kShort,
                                          Status::kLong,  Status::kDamaged, Status::kUnbacked,
                                          Status::kExact, Status::kCutShort};
    EntryHeader header;
    size_t entries = 0;
    // The bound on entries keeps the index into expected in range should the reader find more
    // headers than were written.
    while (reader.ReadEntryHeader(header) == HeaderRead::kEntry && entries < expected.size()) {
        SCOPED_TRACE(header.name);
        const Status status = expected[entries++];
        // Appends, because a payload too large to be held whole may arrive in several blocks.
        // Returning true asks for the next one.
        auto into = [](std::string& out) {
            return [&out](const unsigned char* block, size_t count) {
                out.append(reinterpret_cast<const char*>(block), count);
                return true;
            };
        };
        // Right after its header, the reader stands at the first byte of the payload.
        const uint64_t at = reader.Position();
        std::string placed, in_turn;
        // The read by position goes first and must not move the reader, because the read in turn
        // starts from where it stands and then carries it on to the next header. Both use the same
        // two buffers, so what one leaves there must not affect the other.
        const InflateOutcome from_place =
            InflateEntryAt(reader, at, header, compressed, inflated, into(placed));
        EXPECT_EQ(reader.Position(), at);
        const InflateOutcome from_turn =
            InflateEntry(reader, header, compressed, inflated, into(in_turn));
        EXPECT_EQ(from_place.status, status);
        EXPECT_EQ(from_turn.status, status);
        // The two ways must also agree on zlib's code and on the count produced, even where the
        // payload fails.
        EXPECT_EQ(from_place.zlib_code, from_turn.zlib_code);
        EXPECT_EQ(from_place.produced, from_turn.produced);
        EXPECT_TRUE(placed == in_turn);
        // After such an outcome the reader is not at a following header, so the loop must not look
        // for one.
        if (ekzip::format::EndsReading(from_turn.status))
            break;
    }
    // Without this a loop that ended early would pass with the later outcomes unchecked.
    EXPECT_EQ(entries, expected.size());
}

} // namespace
