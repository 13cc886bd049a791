/*
 * Checks the report ekzip::VerifyArchive gives for archives whose bytes are composed by hand.
 * Verify puts such bytes into a scratch folder and returns the library's report, which the tests
 * compare with counts and reasons worked out from the bytes. A damaged archive must still count as
 * opened, while a missing file or a folder must not.
 */
#include <ekzip/format/verify.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using ekzip::testing::ChunkedEntryBytes;
using ekzip::testing::Deflate;
using ekzip::testing::EntryBytes;
using ekzip::testing::RandomBytes;
using ekzip::testing::RawEntryBytes;

ekzip::VerifyReport Verify(const ekzip::testing::ScratchDir& dir, const std::string& bytes) {
    std::string path = dir / "in.ezp";
    ekzip::testing::WriteFile(path, bytes);
    return ekzip::VerifyArchive(path.c_str());
}

TEST(VerifyArchive, SoundArchiveCounts) {
    ekzip::testing::ScratchDir dir;
    std::string archive = EntryBytes("a.txt", "hello") + EntryBytes("e.txt", "") +
                          ChunkedEntryBytes("b.bin", RandomBytes(2500), 1000);
    ekzip::VerifyReport report = Verify(dir, archive);
    EXPECT_TRUE(report.ok());
    // Each chunk is an entry of its own, but together they make one file: 2500 bytes in pieces of
    // 1000 give three entries, so 1 + 1 + 3 = 5 entries and 3 files. Bytes are counted inflated: 5
    // + 0 + 2500.
    EXPECT_EQ(report.entries, 5u);
    EXPECT_EQ(report.files, 3u);
    EXPECT_EQ(report.bytes, 2505u);
    // Nothing but the archive is there afterwards.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(VerifyArchive, NamesEachDamagedEntry) {
    const std::string payload = Deflate("four");
    const std::string p_len = std::to_string(payload.size());
    std::string damaged = payload;
    // The zlib header takes bytes 0 and 1, so index 2 is the first deflate byte; the low bit of
    // 0x07 marks the last block and the next two bits give type 3.
    damaged[2] = 0x07; // a block of the reserved type
    const std::string ok = EntryBytes("ok.txt", "fine");
    struct Case {
        const char* what;
        std::string archive;
        const char* bad_entry;
        std::string reason_starts;
        uint64_t entries;
    };
    // The sound entry beside the damaged one shows how far reading gets. An entry whose header
    // parses is counted even if its payload is bad, hence 2; a cut header is not counted, and a
    // single 0 leaves the count at 0 although a sound entry follows.
    const Case cases[] = {
        {"does not inflate", RawEntryBytes("d.bin", "4", p_len, damaged) + ok, "d.bin",
         "payload does not inflate", 2},
        {"inflates short", RawEntryBytes("s.bin", "9", p_len, payload) + ok, "s.bin",
         "payload inflates to fewer bytes than its header says (4 of 9)", 2},
        {"inflates long", RawEntryBytes("l.bin", "3", p_len, payload) + ok, "l.bin",
         "payload inflates to more bytes than its header says", 2},
        {"payload cut short", ok + RawEntryBytes("c.bin", "4", p_len, payload.substr(0, 5)),
         "c.bin",
         "payload cut short by the end of the archive (" + p_len + " bytes declared, 5 left)", 2},
        {"header cut short", ok + "h.bin\n4", "h.bin", "header cut short by the end of the archive",
         1},
        {"length nothing backs", RawEntryBytes("big.bin", "2000000000", p_len, payload) + ok,
         "big.bin",
         "header declares more bytes than its payload can hold (2000000000 declared, " + p_len +
             " compressed)",
         2},
        {"one number 0", RawEntryBytes("z.bin", "4", "0", "") + ok, "z.bin",
         "damaged header: one of its two numbers is 0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ekzip::testing::ScratchDir dir;
        ekzip::VerifyReport report = Verify(dir, c.archive);
        EXPECT_TRUE(report.opened);
        EXPECT_FALSE(report.ok());
        EXPECT_EQ(report.entries, c.entries);
        ASSERT_EQ(report.problems.size(), 1u);
        EXPECT_EQ(report.problems[0].entry_name, c.bad_entry);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // and lets further detail follow.
        EXPECT_EQ(report.problems[0].reason.rfind(c.reason_starts, 0), 0u)
            << report.problems[0].reason;
    }
}

TEST(VerifyArchive, UnreadableArchives) {
    ekzip::testing::ScratchDir dir;
    std::string missing = dir / "missing.ezp";
    EXPECT_FALSE(ekzip::VerifyArchive(missing.c_str()).opened);
    EXPECT_FALSE(ekzip::VerifyArchive(dir.path().c_str()).opened);
    EXPECT_FALSE(ekzip::VerifyArchive(nullptr).ok());
    EXPECT_TRUE(Verify(dir, "").ok()); // an archive without entries is sound
}

} // namespace
