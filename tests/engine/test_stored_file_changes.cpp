// The stored files' bytes handed to a caller, and stored files removed from
// an archive by copying the other entries as they are stored.
#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"
#include "tests/support/test_hooks.h"
#include <ekzip/engine/stored_files.h>
#include <ekzip/framework/exceptions.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using ekzip::testing::ChangeOnOpen;
using ekzip::testing::ChunkedEntryBytes;
using ekzip::testing::EntryBytes;
using ekzip::testing::ReadFile;
using ekzip::testing::ScratchDir;
using ekzip::testing::WriteFile;

// Builds small archives in memory, writes them to a scratch folder and compares what
// ReadStoredFiles hands over, or what RemoveStoredFiles leaves on disk, with the same byte strings
// joined by hand. Both calls choose files through a callback that is given each stored name. The
// removal tests further down share the two-file archive and RemoveFirst, and several of them
// change the archive or make its reads fail between the check and the copy. In those the archive
// must never be left half rewritten.
constexpr size_t kChunk = 0x100000;

// The bytes ReadStoredFiles hands over for the names wanted (all when empty).
struct Read {
    // All wanted files run together with nothing between them, so a wrong order or a missing piece
    // shows as a mismatch.
    std::string bytes;
    ekzip::StoredBytesReport report;
};
// Passes two callbacks to ReadStoredFiles: one picks files by exact name, the other collects the
// bytes in read.bytes. Both write to or read from locals by reference, which holds because the
// call finishes before they go out of scope.
Read ReadWanted(const std::string& archive, const std::vector<std::string>& wanted) {
    Read read;
    read.report = ekzip::ReadStoredFiles(
        archive.c_str(),
        [&](const char* name) {
            // An empty list selects everything, so this helper cannot ask for no file at all.
            if (wanted.empty())
                return true;
            for (const std::string& one : wanted)
                if (one == name)
                    return true;
            return false;
        },
        [&](const void* bytes, size_t count) {
            // Appended with its count, because the blocks of one file can arrive in several calls
            // and random bytes can contain zeros.
            read.bytes.append(static_cast<const char*>(bytes), count);
            return true;
        });
    return read;
}

// Joins the problems into one line, so that a failed expectation says what the reader reported.
std::string Reasons(const ekzip::StoredBytesReport& report) {
    std::string text;
    for (const ekzip::StoredFileProblem& problem : report.problems)
        text += problem.entry_name + ": " + problem.reason + "; ";
    return text;
}

TEST(ReadStoredFilesTest, TheWantedFilesBytesInArchiveOrder) {
    ScratchDir dir;
    // 2 * 0x100000 + 5 is 2097157 bytes: two full chunks and a third of only 5 bytes.
    const std::string big = ekzip::testing::RandomBytes(2 * kChunk + 5);
    WriteFile(dir / "a.ezp", EntryBytes("small.txt", "small") +
                                 ChunkedEntryBytes("sub\\big.bin", big, kChunk) +
                                 EntryBytes("e.txt", "") + EntryBytes("last.txt", "last"));
    struct Case {
        std::vector<std::string> wanted;
        std::string bytes;
        uint64_t files;
    };
    // The first case counts 4 files although the big one is stored as three entries and the empty
    // one adds no bytes. The second asks for last.txt first, yet expects its bytes last: the order
    // is the archive's, not the list's. The third tells an empty file that was found (1 file) from
    // a name that was not.
    const Case cases[] = {
        {{}, "small" + big + "last", 4},
        {{"last.txt", "sub\\big.bin"}, big + "last", 2},
        {{"e.txt"}, "", 1},
    };
    for (const Case& c : cases) {
        Read read = ReadWanted(dir / "a.ezp", c.wanted);
        EXPECT_TRUE(read.report.ok()) << Reasons(read.report);
        EXPECT_EQ(read.report.files, c.files);
        EXPECT_TRUE(read.bytes == c.bytes) << read.bytes.size() << " bytes, not " << c.bytes.size();
    }
    // An archive that is not there is told by the report's opened flag.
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
    // Chunk indexes in entry names start at 0, so ##1## marks the second chunk.
    const size_t second = spoilt.find("big.bin##1##");
    // Half a chunk past the name is well inside the payload, since random bytes hardly shrink when
    // deflated. The header stays whole, and only the payload is spoilt.
    spoilt[second + 40 + kChunk / 2] ^= 0x5A;
    const size_t third = chunked.find("big.bin##2##");
    // Puts the chunks in the order 0, 2, 1. The tail is added afterwards, so substr(third) takes
    // the last chunk alone.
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
        // Must stop the test when it fails, as the next line indexes the first problem. A count of
        // one also shows that the chunks left over from the damaged file are not reported again.
        ASSERT_EQ(read.report.problems.size(), 1u) << Reasons(read.report);
        EXPECT_EQ(read.report.problems[0].entry_name, c.named);
        // The first chunk was out before the damage; the next file still is.
        EXPECT_TRUE(read.bytes == big.substr(0, kChunk) + "after") << read.bytes.size();
        // Only after.txt counts: the damaged file does not, even though its first chunk was handed
        // over.
        EXPECT_EQ(read.report.files, 1u);
    }
}

TEST(RemoveStoredFilesTest, TheOtherEntriesAreCopiedAsStored) {
    ScratchDir dir;
    const std::string small = EntryBytes("small.txt", "small");
    const std::string chunked =
        ChunkedEntryBytes("sub\\big.bin", ekzip::testing::RandomBytes(kChunk + 5), kChunk);
    const std::string empty = EntryBytes("e.txt", "");
    struct Case {
        std::vector<std::string> removed;
        std::string left;
        bool written;
    };
    // Removing a chunked file by its plain name takes all of its chunks. Removing every file
    // leaves no bytes but still counts as written, while a name that matches nothing must leave
    // the archive unwritten.
    const Case cases[] = {
        {{"sub\\big.bin"}, small + empty, true},
        {{"small.txt", "e.txt"}, chunked, true},
        {{"small.txt", "sub\\big.bin", "e.txt"}, "", true},
        {{"nothing.txt"}, small + chunked + empty, false},
    };
    for (const Case& c : cases) {
        // Written afresh for each case, since the case before may have removed entries.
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
        // Counts files, not entries: the archive holds four entries, two of them chunks of one
        // file, and the sum is 3.
        EXPECT_EQ(removal.removed + removal.kept, 3u);
        EXPECT_TRUE(ReadFile(dir / "a.ezp") == c.left) << c.removed[0];
    }
}

TEST(RemoveStoredFilesTest, ADamagedArchiveIsLeftAsItWas) {
    ScratchDir dir;
    std::string archive = EntryBytes("small.txt", "small") + EntryBytes("b.txt", "bytes of b");
    archive[archive.size() - 3] ^= 0x5A; // the last payload no longer inflates
    WriteFile(dir / "d.ezp", archive);
    // Every name is chosen, so the damaged b.txt was itself to be removed; its damage still stops
    // the write.
    ekzip::StoredFilesRemoval removal =
        ekzip::RemoveStoredFiles((dir / "d.ezp").c_str(), [](const char*) { return true; }, false);
    EXPECT_TRUE(removal.opened);
    EXPECT_FALSE(removal.written);
    ASSERT_EQ(removal.problems.size(), 1u);
    EXPECT_EQ(removal.problems[0].entry_name, "b.txt");
    EXPECT_TRUE(ReadFile(dir / "d.ezp") == archive);
}

// a.txt and b.txt; removing a.txt copies b.txt, the archive's last entry.
const std::string kSecondData = "the second file";
// Built from kSecondData, which must stay defined above it: constants of one source file are
// initialised in order.
const std::string kTwoFiles =
    EntryBytes("a.txt", "the first file") + EntryBytes("b.txt", kSecondData);
// Three bytes before the end, inside b.txt's payload. It serves both as the offset where reads
// fail and as a length to cut the archive to.
const uint64_t kInSecondPayload = kTwoFiles.size() - 3;

// Removes a.txt from the archive; before_copy runs once b.txt's header was
// read, before its bytes are copied.
ekzip::StoredFilesRemoval RemoveFirst(const std::string& archive,
                                      const std::function<void()>& before_copy = {}) {
    return ekzip::RemoveStoredFiles(
        archive.c_str(),
        [&](const char* name) {
            // The name callback doubles as the hook, because b.txt is asked about between its
            // header and its payload. An empty std::function tests false, so without before_copy
            // nothing extra happens.
            if (std::string(name) == "b.txt" && before_copy)
                before_copy();
            return std::string(name) == "a.txt";
        },
        false);
}

// Removing a.txt from archive must leave as the failed read's file error,
// naming the archive, not as damage.
void ExpectRemovalFailsWithReadError(const std::string& archive) {
    // FAIL returns from this helper only; the calling test goes on with its own checks.
    try {
        RemoveFirst(archive);
        FAIL() << "the read error went unseen or was told as damage";
    } catch (CFileException* e) {
        // The cause tells a failed read from damage, which would come back in the removal's
        // problems instead of being thrown.
        EXPECT_EQ(e->m_cause, CFileException::hardIO);
        EXPECT_STREQ(e->m_strFileName, archive.c_str());
        // Exceptions caught by pointer belong to the catcher, who must release them with Delete.
        e->Delete();
    }
}

TEST(RemoveStoredFilesTest, AReadErrorWhileCopyingNamesTheArchiveAndItsCause) {
    ScratchDir dir;
    const std::string archive = dir / "d.ezp";
    WriteFile(archive, kTwoFiles);
    // Removal opens the archive twice, to check it and then to copy it: only
    // the copy's reads fail, so the check passes.
    std::optional<ekzip::testing::ReadFailure> failing;
    // Hooks nested by opening: the first opening arms copying, and the second arms failing. The
    // callbacks hold references to both optionals, so these are declared before checking and
    // outlive it.
    std::optional<ChangeOnOpen> copying;
    ChangeOnOpen checking(archive, [&] {
        copying.emplace(archive, [&] { failing.emplace(archive, kInSecondPayload); });
    });
    ExpectRemovalFailsWithReadError(archive);
    // Proves that the archive was opened a second time, so the error came from the copy and not
    // from the check.
    EXPECT_TRUE(failing.has_value());
    failing.reset();
    EXPECT_TRUE(ReadFile(archive) == kTwoFiles);
    // Nothing but the archive may remain in the folder, so an abandoned copy would show here.
    EXPECT_EQ(ekzip::testing::FilesBelow(dir.path()), std::vector<std::string>{"d.ezp"});
}

TEST(RemoveStoredFilesTest, AReadErrorWhileCheckingIsAFileErrorNotDamage) {
    ScratchDir dir;
    const std::string archive = dir / "d.ezp";
    WriteFile(archive, kTwoFiles);
    // In force before the first opening, so the check itself meets the error.
    ekzip::testing::ReadFailure failing(archive, kInSecondPayload);
    ExpectRemovalFailsWithReadError(archive);
    EXPECT_TRUE(ReadFile(archive) == kTwoFiles);
    EXPECT_EQ(ekzip::testing::FilesBelow(dir.path()), std::vector<std::string>{"d.ezp"});
}

TEST(RemoveStoredFilesTest, AnArchiveCutShortWhileCopyingIsToldCutShort) {
    // The payload length b.txt's header declares, worked out by deflating the same text, so that
    // the expected message follows the deflater's output.
    const size_t declared = ekzip::testing::Deflate(kSecondData).size();
    struct Case {
        const char* what;
        uint64_t cut; // the archive's new length
        std::string reason;
    };
    // The first cut takes 3 payload bytes, leaving declared - 3. The second takes the whole
    // payload and the header's last 2 bytes, so b.txt's header can no longer be read in full.
    const Case cases[] = {
        {"in the payload", kInSecondPayload,
         "payload cut short by the end of the archive (" + std::to_string(declared) +
             " bytes declared, " + std::to_string(declared - 3) + " left)"},
        {"in the header", kTwoFiles.size() - declared - 2,
         "header cut short by the end of the archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string archive = dir / "d.ezp";
        WriteFile(archive, kTwoFiles);
        // Receives a failed resize as a code, so that no exception passes through
        // RemoveStoredFiles from inside its callback.
        std::error_code cut_error;
        const ekzip::StoredFilesRemoval removal =
            RemoveFirst(archive, [&] { std::filesystem::resize_file(archive, c.cut, cut_error); });
        if (cut_error)
            GTEST_SKIP() << "the system does not let another opener cut a file being read";

        EXPECT_FALSE(removal.written);
        ASSERT_EQ(removal.problems.size(), 1u);
        EXPECT_EQ(removal.problems[0].entry_name, "b.txt");
        EXPECT_EQ(removal.problems[0].reason, c.reason);
        // The archive stays exactly as the cut left it: the removal neither shortens it further
        // nor puts bytes back.
        EXPECT_TRUE(ReadFile(archive) == kTwoFiles.substr(0, c.cut));
        EXPECT_EQ(ekzip::testing::FilesBelow(dir.path()), std::vector<std::string>{"d.ezp"});
    }
}

// A chunk found out of its place while copying (the archive changed after
// it was checked) is named with its index, as verify names it, and nothing
// is written.
TEST(RemoveStoredFilesTest, AChunkOutOfPlaceWhileCopyingIsNamedAsVerifyNamesIt) {
    ScratchDir dir;
    const std::string archive = dir / "d.ezp";
    // Twelve bytes in chunks of 4 make three entries: 0123, 4567 and 89ab.
    const std::string chunked = ChunkedEntryBytes("c.bin", "0123456789ab", 4);
    const size_t second = chunked.find("c.bin##1##");
    const size_t third = chunked.find("c.bin##2##");
    const std::string sound = EntryBytes("a.txt", "gone") + chunked;
    // The same entries in the order 0, 2, 1, each still whole, so only the order can be reported.
    const std::string swapped = EntryBytes("a.txt", "gone") + chunked.substr(0, second) +
                                chunked.substr(third) + chunked.substr(second, third - second);
    WriteFile(archive, sound);
    // Filled at the first opening and fired at the second, so the check reads the sound archive
    // and the copy the swapped one.
    std::optional<ChangeOnOpen> copying;
    ChangeOnOpen checking(archive,
                          [&] { copying.emplace(archive, [&] { WriteFile(archive, swapped); }); });
    const ekzip::StoredFilesRemoval removal = ekzip::RemoveStoredFiles(
        archive.c_str(), [](const char* name) { return std::string(name) == "a.txt"; }, false);
    ASSERT_TRUE(copying.has_value()) << "the copy never opened the archive";
    // Besides detecting a system that refused the rewrite, this establishes that the archive still
    // holds the swapped bytes after the removal.
    if (ReadFile(archive) != swapped)
        GTEST_SKIP() << "the system does not let another opener rewrite a file being read";

    EXPECT_FALSE(removal.written);
    ASSERT_EQ(removal.problems.size(), 1u);
    // Chunk 2 arrives where chunk 1 is due, and the one that arrived is named, not the one that
    // was expected.
    EXPECT_EQ(removal.problems[0].entry_name, "c.bin##2##");
    EXPECT_EQ(removal.problems[0].reason, "chunk 2 is out of order");
    EXPECT_EQ(ekzip::testing::FilesBelow(dir.path()), std::vector<std::string>{"d.ezp"});
}

} // namespace
