/*
 * Checks the records that GetZipFileAttributes puts into a list, and the bytes those records
 * become when the list is serialized. The ListingTest cases mostly go through one helper that
 * writes archive bytes to a scratch file, points the engine at it and lists it. Engine and list
 * last for a whole test, so a second listing meets what the first one left. The ListingStoredForm
 * cases use no engine: they store records through a CArchive over memory, and load stored or
 * hand-made bytes back.
 */
#include "host/test_counters.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/framework/carchive.h>
#include <ekzip/framework/cfile.h>
#include <ekzip/host/hard_close.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ekzip::testing::ChunkedEntryBytes;
using ekzip::testing::Deflate;
using ekzip::testing::EntryBytes;
using ekzip::testing::RawEntryBytes;
using ekzip::testing::ScratchDir;
using AttributeList = CList<CekZipFileAttribute, CekZipFileAttribute&>;

std::vector<CekZipFileAttribute> Records(const AttributeList& list) {
    std::vector<CekZipFileAttribute> records;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        records.push_back(list.GetNext(pos));
    return records;
}

// Members are destroyed in reverse order, so the list and the engine are gone before the scratch
// folder that the engine read from.
class ListingTest : public ::testing::Test {
protected:
    // Each call overwrites the same in.ezp and reuses the same list, so a test may call it
    // repeatedly and look at the latest records in list.
    int List(const std::string& bytes) {
        std::string path = dir / "in.ezp";
        ekzip::testing::WriteFile(path, bytes);
        engine.SetZipFile(path);
        return engine.GetZipFileAttributes(list);
    }
    ScratchDir dir;
    CekZipEngine engine{0};
    AttributeList list;
};

TEST_F(ListingTest, OneRecordPerFileFromItsFirstChunk) {
    std::string big(2500000, 'z');
    std::string archive = EntryBytes("sub\\report.txt", "report") + EntryBytes("empty.txt", "") +
                          ChunkedEntryBytes("big.bin", big, ChunkSize);
    ASSERT_EQ(List(archive), 3);
    std::vector<CekZipFileAttribute> records = Records(list);
    ASSERT_EQ(records.size(), 3u);

    EXPECT_STREQ(records[0].EntryName, "sub\\report.txt");
    EXPECT_STREQ(records[0].FileName, "report.txt");
    EXPECT_EQ(records[0].Length, 6u);
    EXPECT_EQ(records[0].CompressedLength, Deflate("report").size());

    // An empty file has a payload of no bytes at all, not the few bytes zlib gives for empty
    // input.
    EXPECT_STREQ(records[1].EntryName, "empty.txt");
    EXPECT_EQ(records[1].Length, 0u);
    EXPECT_EQ(records[1].CompressedLength, 0u);

    EXPECT_STREQ(records[2].EntryName, "big.bin");
    EXPECT_STREQ(records[2].FileName, "big.bin");
    // The numbers are those of the first chunk's entry: Length is ChunkSize, not 2500000, and the
    // compressed length is that of the first ChunkSize bytes deflated alone.
    EXPECT_EQ(records[2].Length, ChunkSize);
    EXPECT_EQ(records[2].CompressedLength, Deflate(big.substr(0, ChunkSize)).size());
}

TEST_F(ListingTest, NamesAsStored) {
    struct Case {
        std::string stored;
        const char* entry_name;
        const char* file_name;
    };
    // EntryName is the stored name up to its ## marker, with both kinds of slash and the byte E9
    // unchanged. FileName starts after the last backslash or drive colon, so a/b\c.txt##0## gives
    // c.txt.
    const Case cases[] = {
        {"x##", "x", "x"},
        {"C:report.txt", "C:report.txt", "report.txt"},
        {"a/b\\c.txt##0##", "a/b\\c.txt", "c.txt"},
        {"caf\xE9.txt", "caf\xE9.txt", "caf\xE9.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(List(EntryBytes(c.stored, "data")), 1);
        EXPECT_STREQ(list.GetHead().EntryName, c.entry_name);
        EXPECT_STREQ(list.GetHead().FileName, c.file_name);
    }
}

TEST_F(ListingTest, LongNamesAreCutTo259Characters) {
    // The name has 571 characters: 300 d, a backslash and 270 f. EntryName keeps the first 259,
    // all d, so the backslash is lost there. FileName must therefore be found in the whole name
    // before the cut, and is then cut itself from 270 to 259.
    std::string name = std::string(300, 'd') + "\\" + std::string(270, 'f');
    ASSERT_EQ(List(EntryBytes(name, "data")), 1);
    EXPECT_EQ(std::string(list.GetHead().EntryName), name.substr(0, 259));
    EXPECT_EQ(std::string(list.GetHead().FileName), std::string(259, 'f'));
}

TEST_F(ListingTest, ArchivesWithoutRecords) {
    // A record put in beforehand shows that a listing empties the list even when it finds nothing
    // to put there.
    CekZipFileAttribute stale{};
    std::strcpy(stale.EntryName, "stale");
    list.AddTail(stale);
    {
        SCOPED_TRACE("zero bytes");
        EXPECT_EQ(List(""), 0);
        EXPECT_TRUE(list.IsEmpty());
    }
    list.AddTail(stale);
    {
        SCOPED_TRACE("missing archive");
        engine.SetZipFile(dir / "missing.ezp");
        EXPECT_EQ(engine.GetZipFileAttributes(list), 0);
        EXPECT_TRUE(list.IsEmpty());
    }
    {
        SCOPED_TRACE("a folder");
        engine.SetZipFile(dir.path());
        EXPECT_EQ(engine.GetZipFileAttributes(list), 0);
    }
    {
        SCOPED_TRACE("only later chunks");
        // Records come from first chunks, so two whole entries that are later chunks of f give
        // none.
        EXPECT_EQ(List(EntryBytes("f##1##", "one") + EntryBytes("f##2##", "two")), 0);
    }
}

TEST_F(ListingTest, HeaderCutShortDropsOnlyThatEntry) {
    std::string archive = EntryBytes("a.txt", "a") + EntryBytes("b.txt", "b") + "c.txt\n12";
    ASSERT_EQ(List(archive), 2);
    EXPECT_STREQ(list.GetTail().EntryName, "b.txt");
}

TEST_F(ListingTest, APayloadCutShortKeepsItsRecordAndTellsTheDamage) {
    // The host's records stay as they always were: the cut entry is listed
    // with its declared numbers. The damage is told as an event.
    ekzip::testing::RecordedEvents events;
    // Random bytes hardly deflate, so the 10 bytes taken off the end all belong to the payload and
    // the header stays whole.
    std::string cut = EntryBytes("cut.bin", ekzip::testing::RandomBytes(5000));
    std::string archive = EntryBytes("first.txt", "1") + cut.substr(0, cut.size() - 10);
    ASSERT_EQ(List(archive), 2);
    EXPECT_STREQ(list.GetTail().EntryName, "cut.bin");
    EXPECT_EQ(list.GetTail().Length, 5000u);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].kind, ekzip::Event::Kind::kArchiveDamaged);
    EXPECT_EQ(events.events[0].path, "cut.bin");
}

TEST_F(ListingTest, StopsAtADamagedHeader) {
    // Length 0 with a payload would hide entries in it; the listing stops
    // there, as extraction and verify do, and tells the damage.
    ekzip::testing::RecordedEvents events;
    std::string hidden = EntryBytes("hidden.txt", "h");
    std::string archive = EntryBytes("first.txt", "1") +
                          RawEntryBytes("a", "0", std::to_string(hidden.size()), hidden) +
                          EntryBytes("b.txt", "b");
    ASSERT_EQ(List(archive), 1);
    EXPECT_STREQ(list.GetTail().EntryName, "first.txt");
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].kind, ekzip::Event::Kind::kArchiveDamaged);
    EXPECT_EQ(events.events[0].path, "a");
}

TEST_F(ListingTest, ListingTwiceKeepsOneListing) {
    std::string archive = EntryBytes("a.txt", "a") + EntryBytes("b.txt", "b");
    ASSERT_EQ(List(archive), 2);
    // Appending to the list instead of replacing its records would give a count of 4.
    ASSERT_EQ(engine.GetZipFileAttributes(list), 2);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(ListingTest, LeavesTheEngineAlone) {
    engine.GetFileList().AddTail("kept");
    unsigned long long closes = ekzip::HardCloseCountForTesting();
    List(EntryBytes("..\\bad.txt", "x"));
    EXPECT_EQ(engine.GetFilesCount(), 1);
    EXPECT_EQ(engine.GetErrors(), 0);
    EXPECT_EQ(ekzip::HardCloseCountForTesting(), closes);
}

// Zeroes the whole record first, so that the bytes after each name's NUL are known and memcmp can
// compare records. entry_name goes into both name fields unchecked, so it may have at most 259
// characters.
CekZipFileAttribute Record(const char* entry_name, uint32_t length, uint32_t compressed) {
    CekZipFileAttribute record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.EntryName, entry_name);
    std::strcpy(record.FileName, entry_name);
    record.Length = length;
    record.CompressedLength = compressed;
    return record;
}

std::string Stored(AttributeList& records) {
    CMemFile file;
    {
        // The archive buffers what it writes. Its destructor, at the end of this block, flushes
        // it, so the length is read only after that.
        CArchive ar(&file, CArchive::store);
        records.Serialize(ar);
    }
    size_t length = static_cast<size_t>(file.GetLength());
    // Detach hands over the buffer without its length, and the caller then has to free it.
    BYTE* bytes = file.Detach();
    std::string stored(reinterpret_cast<char*>(bytes), length);
    std::free(bytes);
    return stored;
}

// Loads stored bytes into records; the archive's exception is rethrown.
void Load(const std::string& stored, AttributeList& records) {
    CMemFile file;
    file.Write(stored.data(), static_cast<UINT>(stored.size()));
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    records.Serialize(ar);
}

TEST(ListingStoredForm, CountThenRecordImages) {
    AttributeList records;
    CekZipFileAttribute a = Record("a.txt", 0x01020304, 0x0A0B0C0D);
    CekZipFileAttribute b = Record("b.txt", 7, 9);
    records.AddTail(a);
    records.AddTail(b);
    std::string stored = Stored(records);
    // A 2-byte count, then 528 bytes a record: FileName at 0, EntryName at 260, Length at 520 and
    // CompressedLength at 524, with low bytes first. That makes 1058 bytes.
    ASSERT_EQ(stored.size(), 2 + 2 * 528u);
    EXPECT_EQ(stored.substr(0, 2), std::string("\x02\x00", 2));
    EXPECT_EQ(stored.substr(2 + 260, 6), std::string("a.txt\0", 6)); // EntryName
    EXPECT_EQ(stored.substr(2 + 520, 8), "\x04\x03\x02\x01\x0D\x0C\x0B\x0A");

    AttributeList loaded;
    CekZipFileAttribute first = Record("first", 1, 1);
    // Loading appends, so a record already in the list stays at the head.
    loaded.AddTail(first);
    Load(stored, loaded);
    std::vector<CekZipFileAttribute> got = Records(loaded);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_STREQ(got[0].EntryName, "first");
    EXPECT_EQ(std::memcmp(&got[1], &a, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&got[2], &b, sizeof b), 0);
}

TEST(ListingStoredForm, LongCountForm) {
    CekZipFileAttribute a = Record("a.txt", 1, 2);
    // A count word of FFFF says that a 32-bit count follows, here 1. The loader has to take this
    // form for small counts too.
    std::string stored = std::string("\xFF\xFF\x01\x00\x00\x00", 6) +
                         std::string(reinterpret_cast<const char*>(&a), sizeof a);
    AttributeList loaded;
    Load(stored, loaded);
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_STREQ(loaded.GetHead().EntryName, "a.txt");
}

TEST(ListingStoredForm, ShortLoadFailsWithEndOfFile) {
    AttributeList records;
    CekZipFileAttribute a = Record("a.txt", 1, 2);
    records.AddTail(a);
    records.AddTail(a);
    std::string stored = Stored(records);
    AttributeList loaded;
    int cause = -1;
    try {
        // One byte short of 1058 leaves the second record with 527 of its 528 bytes.
        Load(stored.substr(0, stored.size() - 1), loaded);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    EXPECT_EQ(loaded.GetCount(), 1); // the whole record before it stays
}

TEST(ListingStoredForm, NamesWithoutTheirNulAreEndedInTheRecord) {
    // Both name fields full to the last byte, as a damaged or hostile store
    // may hold them.
    CekZipFileAttribute full;
    std::memset(&full, 'n', sizeof full);
    std::string stored =
        std::string("\x01\x00", 2) + std::string(reinterpret_cast<const char*>(&full), sizeof full);
    AttributeList loaded;
    Load(stored, loaded);
    ASSERT_EQ(loaded.GetCount(), 1);
    // Loading sets the last of each field's 260 bytes to NUL, which leaves 259 n. Without that,
    // strlen would run on from FileName into EntryName.
    EXPECT_EQ(std::strlen(loaded.GetHead().FileName), 259u);
    EXPECT_EQ(std::strlen(loaded.GetHead().EntryName), 259u);
}

} // namespace
