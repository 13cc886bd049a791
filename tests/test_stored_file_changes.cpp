// The stored files' bytes handed to a caller, and stored files removed from
// an archive by copying the other entries as they are stored.
#include "engine/stored_files.h"
#include "support/archive_bytes.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using ekzip::testing::ChunkedEntryBytes;
using ekzip::testing::EntryBytes;
using ekzip::testing::ReadFile;
using ekzip::testing::ScratchDir;
using ekzip::testing::WriteFile;

// The chunk size the archives here are built with, 1048576 bytes. A file of 2 * kChunk + 5 bytes
// thus takes three chunks, the last holding 5 bytes.
constexpr size_t kChunk = 0x100000;

// The bytes ReadStoredFiles hands over for the names wanted (all when empty).
struct Read {
    // The wanted files' contents joined without separators, in the order they were handed over.
    std::string bytes;
    ekzip::StoredBytesReport report;
};
// Passes two callbacks: the first picks files by name, the second gathers their bytes. Both work
// on the caller's list and the local result by reference.
Read ReadWanted(const std::string& archive, const std::vector<std::string>& wanted) {
    Read read;
    read.report = ekzip::ReadStoredFiles(
        archive.c_str(),
        [&](const char* name) {
            if (wanted.empty())
                return true;
            for (const std::string& one : wanted)
                if (one == name)
                    return true;
            return false;
        },
        [&](const void* bytes, size_t count) {
            // Appends, because the bytes come in more than one call, and uses count because the
            // data is binary and may hold zero bytes.
            read.bytes.append(static_cast<const char*>(bytes), count);
            return true;
        });
    return read;
}

// Joins the problems into one line for failure messages, each as entry name, colon and reason.
std::string Reasons(const ekzip::StoredBytesReport& report) {
    std::string text;
    for (const ekzip::StoredFileProblem& problem : report.problems)
        text += problem.entry_name + ": " + problem.reason + "; ";
    return text;
}

TEST(ReadStoredFilesTest, TheWantedFilesBytesInArchiveOrder) {
    ScratchDir dir;
    const std::string big = ekzip::testing::RandomBytes(2 * kChunk + 5);
    WriteFile(dir / "a.ezp", EntryBytes("small.txt", "small") +
                                 ChunkedEntryBytes("sub\\big.bin", big, kChunk) +
                                 EntryBytes("e.txt", "") + EntryBytes("last.txt", "last"));
    struct Case {
        std::vector<std::string> wanted;
        std::string bytes;
        uint64_t files;
    };
    // The wanted names are whole file names without a chunk suffix, and their order does not
    // matter: last.txt is asked for first but comes out after big.bin. A chunked file counts once,
    // which makes 4 files in all, and e.txt counts although it gives no bytes.
    const Case cases[] = {
        {{}, "small" + big + "last", 4},
        {{"last.txt", "sub\\big.bin"}, big + "last", 2},
        {{"e.txt"}, "", 1},
    };
    for (const Case& c : cases) {
        Read read = ReadWanted(dir / "a.ezp", c.wanted);
        EXPECT_TRUE(read.report.ok()) << Reasons(read.report);
        EXPECT_EQ(read.report.files, c.files);
        // Compares inside EXPECT_TRUE so that a mismatch prints two sizes, not megabytes of random
        // bytes.
        EXPECT_TRUE(read.bytes == c.bytes) << read.bytes.size() << " bytes, not " << c.bytes.size();
    }
    EXPECT_FALSE(ReadWanted(dir / "missing.ezp", {}).report.opened);
}

TEST(ReadStoredFilesTest, ADamagedChunkGivesNothingOfItselfAndIsNamed) {
    ScratchDir dir;
    const std::string big = ekzip::testing::RandomBytes(2 * kChunk + 5);
    std::string chunked = ChunkedEntryBytes("big.bin", big, kChunk);
    const std::string tail = EntryBytes("after.txt", "after");
    struct Case {
        const char* what;
        std::string archive;
        const char* named;
    };
    // The second chunk's payload spoilt; the third chunk before the second.
    std::string spoilt = chunked;
    const size_t second = spoilt.find("big.bin##1##");
    // The chunk's three header lines take about 29 bytes, so 40 is past them, and half a chunk
    // more lands in the middle of a payload that random data keeps close to full size. The lengths
    // stay intact, so the next header is still found where it belongs.
    spoilt[second + 40 + kChunk / 2] ^= 0x5A;
    const size_t third = chunked.find("big.bin##2##");
    // Puts the pieces in the order chunk 0, chunk 2, chunk 1. The offset found in spoilt fits
    // chunked too, as both have the same layout.
    const std::string swapped =
        chunked.substr(0, second) + chunked.substr(third) + chunked.substr(second, third - second);
    const Case cases[] = {
        {"a spoilt payload", spoilt + tail, "big.bin##1##"},
        {"a chunk out of order", swapped + tail, "big.bin##2##"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "d.ezp", c.archive);
        Read read = ReadWanted(dir / "d.ezp", {});
        // One damaged file gives one problem: the chunks of big.bin that follow the named one add
        // none. The assertion also guards the index into problems below.
        ASSERT_EQ(read.report.problems.size(), 1u) << Reasons(read.report);
        EXPECT_EQ(read.report.problems[0].entry_name, c.named);
        // The first chunk was out before the damage; the next file still is.
        EXPECT_TRUE(read.bytes == big.substr(0, kChunk) + "after") << read.bytes.size();
        // Only after.txt counts; big.bin handed over its first chunk but was not read whole.
        EXPECT_EQ(read.report.files, 1u);
    }
}

TEST(RemoveStoredFilesTest, TheOtherEntriesAreCopiedAsStored) {
    ScratchDir dir;
    const std::string small = EntryBytes("small.txt", "small");
    // Makes two chunks, so removing this file has to take out two entries.
    const std::string chunked =
        ChunkedEntryBytes("sub\\big.bin", ekzip::testing::RandomBytes(kChunk + 5), kChunk);
    const std::string empty = EntryBytes("e.txt", "");
    struct Case {
        std::vector<std::string> removed;
        std::string left;
        bool written;
    };
    // What is left is spelled out from the original entry bytes, so an entry packed anew or moved
    // would show. If no name matches, nothing is written.
    const Case cases[] = {
        {{"sub\\big.bin"}, small + empty, true},
        {{"small.txt", "e.txt"}, chunked, true},
        {{"small.txt", "sub\\big.bin", "e.txt"}, "", true},
        {{"nothing.txt"}, small + chunked + empty, false},
    };
    for (const Case& c : cases) {
        // Written afresh for each case, since the removal changes the archive in place.
        WriteFile(dir / "a.ezp", small + chunked + empty);
        ekzip::StoredFilesRemoval removal =
            ekzip::RemoveStoredFiles((dir / "a.ezp").c_str(),
                                     [&](const char* name) {
                                         for (const std::string& one : c.removed)
                                             if (one == name)
                                                 return true;
                                         return false;
                                     },
                                     false);
        EXPECT_TRUE(removal.problems.empty());
        EXPECT_EQ(removal.written, c.written);
        // Counts files, not entries: the archive holds four entries but three files.
        EXPECT_EQ(removal.removed + removal.kept, 3u);
        EXPECT_TRUE(ReadFile(dir / "a.ezp") == c.left) << c.removed[0];
    }
}

TEST(RemoveStoredFilesTest, ADamagedArchiveIsLeftAsItWas) {
    ScratchDir dir;
    std::string archive = EntryBytes("small.txt", "small") + EntryBytes("b.txt", "bytes of b");
    archive[archive.size() - 3] ^= 0x5A; // the last payload no longer inflates
    WriteFile(dir / "d.ezp", archive);
    // Every name is chosen for removal, b.txt included, yet its damage still stops the rewrite. An
    // entry has to be sound even if it is about to be dropped.
    ekzip::StoredFilesRemoval removal =
        ekzip::RemoveStoredFiles((dir / "d.ezp").c_str(), [](const char*) { return true; }, false);
    EXPECT_TRUE(removal.opened);
    EXPECT_FALSE(removal.written);
    ASSERT_EQ(removal.problems.size(), 1u);
    EXPECT_EQ(removal.problems[0].entry_name, "b.txt");
    // The file must match byte for byte, spoilt byte included, so small.txt was not removed
    // either.
    EXPECT_TRUE(ReadFile(dir / "d.ezp") == archive);
}

} // namespace
