// The engine's opt-in choices: entry names relative to a base folder, the
// entry filter of Unzip, the match of typed member names, the streamed
// listing of whole files; and the class layout that hosts were built with.
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/engine/stored_files.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"
#include "tests/support/zip_run.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using ekzip::testing::ScratchDir;

// The class as the header declared it before the choices existed: a host
// built then allocates and reaches the fields by this layout.
struct EarlierLayout : CObject {
    // Order and types are what count here: moving or retyping a field changes the offsets that the
    // engine is compared with.
    CStringList FileList;
    CString ZipFile;
    CString CommonPath;
    int Mode;
    int Errors;
    // Its offset is not compared; it is here so that the total size comes out right.
    void* index_;
};

// Derives from the engine to reach its fields, and measures them from the CObject base, the same
// origin that EarlierOffsets uses.
struct LayoutProbe : CekZipEngine {
    template <typename Field> size_t OffsetOf(const Field& field) const {
        return static_cast<size_t>(
            reinterpret_cast<const char*>(&field) -
            reinterpret_cast<const char*>(static_cast<const CObject*>(this)));
    }
    // The order must match the list in EarlierOffsets, since the two vectors are compared place by
    // place.
    std::vector<size_t> Offsets() const {
        return {OffsetOf(FileList), OffsetOf(ZipFile), OffsetOf(CommonPath), OffsetOf(Mode),
                OffsetOf(Errors)};
    }
};

std::vector<size_t> EarlierOffsets() {
    EarlierLayout earlier{};
    auto at = [&](const auto& field) {
        return static_cast<size_t>(reinterpret_cast<const char*>(&field) -
                                   reinterpret_cast<const char*>(static_cast<CObject*>(&earlier)));
    };
    return {at(earlier.FileList), at(earlier.ZipFile), at(earlier.CommonPath), at(earlier.Mode),
            at(earlier.Errors)};
}

TEST(EngineLayoutTest, FieldsAndSizeAsHostsWereBuiltWith) {
    // Catches a field added at the end, which would move no offset but make the engine larger than
    // the memory an older host allocates for it. The offsets below catch a field moved or
    // inserted.
    EXPECT_EQ(sizeof(CekZipEngine), sizeof(EarlierLayout));
    EXPECT_EQ(LayoutProbe().Offsets(), EarlierOffsets());
}

// Stored names of a zip of dir's files a/x.txt, a/b/y.txt and top.txt.
class EntryBaseFolderTest : public ::testing::Test {
protected:
    EntryBaseFolderTest() {
        for (const char* name : {"a/x.txt", "a/b/y.txt", "top.txt"})
            ekzip::testing::WriteFile(dir / name, name);
    }
    // Zips the given files, in the given order, and returns the names as the archive holds them. A
    // null base_folder means that SetEntryBaseFolder is not called at all.
    std::vector<std::string> StoredNames(int mode, const char* base_folder,
                                         const std::vector<std::string>& relative) {
        CekZipEngine engine(CString(dir / "out.ezp"), mode);
        // Put straight into the list, so that the order of the entries is the caller's.
        for (const std::string& path : relative)
            engine.GetFileList().AddTail((dir / path).c_str());
        if (base_folder)
            ekzip::SetEntryBaseFolder(engine, base_folder);
        EXPECT_EQ(engine.Zip(), 1);
        std::vector<std::string> names;
        for (const auto& entry : ekzip::testing::ReadRawArchiveFile(dir / "out.ezp"))
            names.push_back(entry.name);
        return names;
    }
    // The native path of dir less its drive, in backslashes, no leading one.
    std::string WholeName(const std::string& relative) {
        // For example C:/t/a/x.txt loses the drive, becomes \t\a\x.txt and ends as t\a\x.txt;
        // /t/a/x.txt gives the same.
        std::string name = dir / relative;
        if (name.size() > 1 && name[1] == ':')
            name.erase(0, 2);
        for (char& ch : name)
            ch = ch == '/' ? '\\' : ch;
        // Runs after the separators are turned, so one search finds leading separators of either
        // kind.
        return name.substr(name.find_first_not_of('\\'));
    }
    ScratchDir dir;
};

TEST_F(EntryBaseFolderTest, NamesBelowTheBaseFolderAreRelativeToIt) {
    const std::vector<std::string> files = {"a/x.txt", "a/b/y.txt"};
    // The common folder rule would give x.txt and b\y.txt.
    EXPECT_EQ(StoredNames(ModeRelativePaths, dir.path().c_str(), files),
              (std::vector<std::string>{"a\\x.txt", "a\\b\\y.txt"}));
    // Here the base folder is also the common folder of both files, so both rules agree.
    EXPECT_EQ(StoredNames(ModeRelativePaths, (dir / "a").c_str(), files),
              (std::vector<std::string>{"x.txt", "b\\y.txt"}));
}

TEST_F(EntryBaseFolderTest, OtherPathsKeepTheirWholePathLessTheDrive) {
    // With a/b as the base neither file lies below it: a/x.txt is one level above, top.txt two.
    const std::vector<std::string> files = {"a/x.txt", "top.txt"};
    EXPECT_EQ(StoredNames(ModeRelativePaths, (dir / "a/b").c_str(), files),
              (std::vector<std::string>{WholeName("a/x.txt"), WholeName("top.txt")}));
    EXPECT_EQ(StoredNames(ModeRelativePaths, "", files),
              (std::vector<std::string>{WholeName("a/x.txt"), WholeName("top.txt")}));
    // A folder that only begins with the base folder's text is not below it.
    EXPECT_EQ(StoredNames(ModeRelativePaths, (dir.path() + "x").c_str(), {"top.txt"}),
              (std::vector<std::string>{WholeName("top.txt")}));
}

TEST_F(EntryBaseFolderTest, UnsetOrWithoutRelativePathsTheModeRuleHolds) {
    const std::vector<std::string> files = {"a/x.txt", "a/b/y.txt"};
    EXPECT_EQ(StoredNames(ModeRelativePaths, nullptr, files),
              (std::vector<std::string>{"x.txt", "b\\y.txt"}));
    // Mode 0 stores bare file names, and a base folder does not change that: a/b/y.txt is y.txt,
    // without the b.
    EXPECT_EQ(StoredNames(0, dir.path().c_str(), files),
              (std::vector<std::string>{"x.txt", "y.txt"}));

    // Built by hand because StoredNames sets the base folder at most once, and this needs it set
    // and then taken back on one engine.
    CekZipEngine engine(CString(dir / "out.ezp"), ModeRelativePaths);
    engine.GetFileList().AddTail((dir / "a/x.txt").c_str());
    engine.GetFileList().AddTail((dir / "a/b/y.txt").c_str());
    ekzip::SetEntryBaseFolder(engine, dir.path().c_str());
    ekzip::SetEntryBaseFolder(engine, nullptr); // back to the common folder
    ASSERT_EQ(engine.Zip(), 1);
    // The second entry is a/b/y.txt. Were the base folder still in force, its name would be
    // a\b\y.txt.
    EXPECT_EQ(ekzip::testing::ReadRawArchiveFile(dir / "out.ezp")[1].name, "b\\y.txt");
}

class EntryFilterTest : public ::testing::Test {
protected:
    EntryFilterTest() {
        // Ten bytes over one chunk, so big.bin takes two entries, and they stand between the two
        // plain files. The archive has four entries for three files.
        big = ekzip::testing::RandomBytes(ChunkSize + 10);
        ekzip::testing::WriteFile(dir / "in.ezp",
                                  ekzip::testing::EntryBytes("a\\x.txt", "x") +
                                      ekzip::testing::ChunkedEntryBytes("big.bin", big, ChunkSize) +
                                      ekzip::testing::EntryBytes("a\\y.txt", "y"));
    }
    ScratchDir dir;
    std::string big;
};

TEST_F(EntryFilterTest, OnlyTheChosenFilesAreRestoredAndTheRestIsNoError) {
    // wanted holds stored names with backslashes; restored holds paths with slashes, sorted as
    // FilesBelow gives them, so a/y.txt comes before big.bin although it is stored after it.
    struct Case {
        std::vector<std::string> wanted;
        std::vector<std::string> restored;
        int listed; // FileList holds a chunked file once per chunk
    };
    const Case cases[] = {
        {{"a\\x.txt", "big.bin", "a\\y.txt"}, {"a/x.txt", "a/y.txt", "big.bin"}, 4},
        {{"big.bin"}, {"big.bin"}, 2},
        {{"a\\y.txt"}, {"a/y.txt"}, 1},
        {{}, {}, 0},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so that files restored by an earlier one are not counted.
        ScratchDir out;
        CekZipEngine engine(CString(dir / "in.ezp"), ModeRelativePaths);
        std::vector<std::string> asked;
        std::vector<std::string> paths;
        // Both arguments are noted before the answer is given, so refused files show up in asked
        // and paths too.
        ekzip::SetEntryFilter(engine, [&](const char* entry_name, const char* output_path) {
            asked.push_back(entry_name);
            paths.push_back(output_path);
            for (const std::string& name : c.wanted)
                if (name == entry_name)
                    return true;
            return false;
        });
        // Files left out are no failure: Unzip returns 1 with no errors even in the last case,
        // which restores nothing.
        EXPECT_EQ(engine.Unzip(CString(out.path())), 1);
        EXPECT_EQ(engine.GetErrors(), 0);
        EXPECT_EQ(asked, (std::vector<std::string>{"a\\x.txt", "big.bin", "a\\y.txt"}))
            << "asked once per file, chunks together";
        EXPECT_EQ(paths,
                  (std::vector<std::string>{out / "a/x.txt", out / "big.bin", out / "a/y.txt"}));
        EXPECT_EQ(ekzip::testing::FilesBelow(out.path()), c.restored);
        // With all files wanted that is 1 + 2 + 1 = 4, the chunks of big.bin counted singly.
        EXPECT_EQ(engine.GetFilesCount(), c.listed);
        // Of the four cases, the one with 2 is that which restores big.bin alone; this checks that
        // both chunks were joined in order.
        if (c.listed == 2) {
            EXPECT_EQ(ekzip::testing::ReadFile(out / "big.bin"), big);
        }
    }
}

// A file that an entry of the run restored is never offered again: a later
// entry of its place fails unasked, whatever the filter would answer, and
// the file that stood there is replaced once, by the first entry.
TEST(EntryFilter, AFileRestoredInTheRunIsNotOfferedAgain) {
    ScratchDir dir;
    ekzip::testing::WriteFile(dir / "in.ezp", ekzip::testing::EntryBytes("a\\x.txt", "first") +
                                                  ekzip::testing::EntryBytes("b\\x.txt", "second"));
    // One thread and eight must agree: which entry wins is decided by archive order, not by which
    // finishes first.
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        ScratchDir out;
        ekzip::testing::WriteFile(out / "x.txt", "there before");
        // Mode 0 leaves out the stored folders, so a\x.txt and b\x.txt both go to x.txt.
        CekZipEngine engine(CString(dir / "in.ezp"), 0);
        ekzip::SetThreadCount(engine, threads);
        std::vector<std::string> asked;
        ekzip::SetEntryFilter(engine, [&](const char* entry_name, const char*) {
            asked.push_back(entry_name);
            return true; // replace whatever stands there
        });
        // The second entry counts as one error and makes the run return 0, though the first was
        // restored.
        EXPECT_EQ(engine.Unzip(CString(out.path())), 0);
        EXPECT_EQ(engine.GetErrors(), 1);
        EXPECT_EQ(asked, std::vector<std::string>{"a\\x.txt"});
        EXPECT_EQ(ekzip::testing::ReadFile(out / "x.txt"), "first");
    }
}

TEST(MatchesEntryNameTest, StoredNamesAndPatternsWithEitherSeparator) {
    struct Case {
        const char* name;
        const char* typed;
        bool matches;
    };
    // A name without '*' has to match the whole stored path, so b.txt alone does not find
    // proj\doc\b.txt, while the '*' in *.txt also spans folders.
    const Case cases[] = {
        {"proj\\doc\\b.txt", "proj/doc/b.txt", true},
        {"proj\\doc\\b.txt", "proj\\doc\\b.txt", true},
        {"proj\\doc\\b.txt", "PROJ/DOC/B.TXT", true}, // the engine's match ignores case
        {"proj\\doc\\b.txt", "proj/doc", false},      // a folder is no member
        {"proj\\doc\\b.txt", "proj/doc/*", true},
        {"proj\\doc\\b.txt", "proj/*/b.txt", true},
        {"proj\\doc\\b.txt", "*.txt", true},
        {"proj\\doc\\b.txt", "b.txt", false},
        {"a.b.txt", "*.txt", false}, // the '*' binds to the first dot
        {"a[1].txt", "a[1].txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ekzip::MatchesEntryName(c.name, c.typed), c.matches) << c.name << " " << c.typed;
}

TEST(ListStoredFilesTest, OneRecordPerFileWithItsChunksSummed) {
    ScratchDir dir;
    // Three chunks: two full ones and one of 5 bytes.
    std::string big = ekzip::testing::RandomBytes(2 * ChunkSize + 5);
    std::string chunked = ekzip::testing::ChunkedEntryBytes("sub\\big.bin", big, ChunkSize);
    std::string plain = ekzip::testing::EntryBytes("small.txt", "small");
    // A chunk that follows another file's entry finds no file and is passed over.
    std::string stray = ekzip::testing::EntryBytes("other.bin##1##", "stray");
    ekzip::testing::WriteFile(dir / "in.ezp",
                              plain + chunked + stray + ekzip::testing::EntryBytes("e.txt", ""));

    std::vector<ekzip::StoredFile> files;
    // Six entries are read and three files reported: the three chunks make one record, and the
    // stray makes none.
    uint64_t count = ekzip::ListStoredFiles(
        (dir / "in.ezp").c_str(), [&](const ekzip::StoredFile& f) { files.push_back(f); });
    // Stops the test here on a wrong count, since the lines below index the vector.
    ASSERT_EQ(count, 3u);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].entry_name, "small.txt");
    EXPECT_EQ(files[0].chunks, 1u);
    EXPECT_EQ(files[0].length, 5u);
    // A plain file's compressed length is the size of its deflated payload.
    EXPECT_EQ(files[0].compressed_length, ekzip::testing::Deflate("small").size());
    EXPECT_EQ(files[1].entry_name, "sub\\big.bin");
    EXPECT_EQ(files[1].length, big.size());
    EXPECT_EQ(files[1].chunks, 3u);
    EXPECT_GT(files[1].compressed_length, 2 * ChunkSize) << "random bytes do not shrink";
    EXPECT_EQ(files[2].entry_name, "e.txt");
    EXPECT_EQ(files[2].length, 0u);

    // An archive that cannot be found gives 0 and the callback is not called; a call would fail
    // the test.
    EXPECT_EQ(ekzip::ListStoredFiles((dir / "missing.ezp").c_str(),
                                     [](const ekzip::StoredFile&) { FAIL(); }),
              0u);
}

TEST(ListStoredFilesTest, AFileCutByTheEndOfTheArchiveIsDamageNotAFile) {
    ScratchDir dir;
    std::string plain = ekzip::testing::EntryBytes("small.txt", "small");
    std::string chunked = ekzip::testing::ChunkedEntryBytes(
        "big.bin", ekzip::testing::RandomBytes(2 * ChunkSize + 5), ChunkSize);
    // Cut inside the first chunk's payload, and inside the last one's.
    const size_t first_payload_end = chunked.find("big.bin##1##");
    // The second cut takes away just the last byte, so two chunks are whole and the file must
    // still not be reported.
    for (size_t cut_at : {first_payload_end - 100, chunked.size() - 1}) {
        SCOPED_TRACE(cut_at);
        ekzip::testing::WriteFile(dir / "cut.ezp", plain + chunked.substr(0, cut_at));
        // Set up before the listing, so that the damage event raised during it is recorded.
        ekzip::testing::RecordedEvents events;
        std::vector<std::string> names;
        uint64_t count =
            ekzip::ListStoredFiles((dir / "cut.ezp").c_str(), [&](const ekzip::StoredFile& f) {
                names.push_back(f.entry_name);
            });
        // small.txt stands before the cut and is still reported; big.bin is not, whichever of its
        // chunks was cut.
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(names, (std::vector<std::string>{"small.txt"}));
        ASSERT_EQ(events.Count(ekzip::Event::Kind::kArchiveDamaged), 1u);
        // Seven characters are the length of big.bin, so a chunk suffix such as ##1## after the
        // name makes no difference.
        EXPECT_EQ(events.events[0].path.substr(0, 7), "big.bin");
    }
}

class ArchiveOutputTest : public ::testing::Test {
protected:
    ArchiveOutputTest() {
        ekzip::testing::WriteFile(dir / "a/x.txt", "x");
        // Just over one chunk, so the archive also carries a file split into two entries.
        ekzip::testing::WriteFile(dir / "a/big.bin", ekzip::testing::RandomBytes(ChunkSize + 7));
    }
    // Both engines get the same files in the same order, without which their archives could not be
    // compared byte for byte.
    void List(CekZipEngine& engine) {
        engine.GetFileList().AddTail((dir / "a/x.txt").c_str());
        engine.GetFileList().AddTail((dir / "a/big.bin").c_str());
    }
    ScratchDir dir;
};

TEST_F(ArchiveOutputTest, TheOutputGetsTheFileArchiveAndNoFileIsMade) {
    CekZipEngine to_file(CString(dir / "file.ezp"), ModeRelativePaths);
    List(to_file);
    ASSERT_EQ(to_file.Zip(), 1);

    // An existing file of ZipFile's name stays as it was, and a question is
    // never asked: nothing replaces it.
    ekzip::testing::WriteFile(dir / "named.ezp", "old");
    CekZipEngine to_output(CString(dir / "named.ezp"), ModeRelativePaths | ModeAskOverwrite);
    List(to_output);
    std::string written;
    size_t calls = 0;
    // The callback gets the archive piece by piece and returns true to go on; appending the pieces
    // in call order must rebuild the file.
    ekzip::SetArchiveOutput(to_output, [&](const void* bytes, size_t count) {
        written.append(static_cast<const char*>(bytes), count);
        ++calls;
        return true;
    });
    ASSERT_EQ(to_output.Zip(), 1);
    EXPECT_EQ(written, ekzip::testing::ReadFile(dir / "file.ezp"));
    EXPECT_GT(calls, 1u) << "the archive goes out as it is made, not at the end";
    EXPECT_EQ(ekzip::testing::ReadFile(dir / "named.ezp"), "old");
    // Besides the two sources there are just the archive of the first engine and the old file, so
    // no temporary file is left behind.
    EXPECT_EQ(ekzip::testing::FilesBelow(dir.path()),
              (std::vector<std::string>{"a/big.bin", "a/x.txt", "file.ezp", "named.ezp"}));
}

TEST_F(ArchiveOutputTest, AnOutputThatRefusesFailsZipAsAFailedWrite) {
    CekZipEngine engine(CString(dir / "named.ezp"), ModeRelativePaths);
    List(engine);
    ekzip::SetArchiveOutput(engine, [](const void*, size_t) { return false; });
    // The exception is thrown as a pointer that the catcher must release with Delete, hence a try
    // block rather than EXPECT_THROW.
    try {
        engine.Zip();
        FAIL() << "Zip returned";
    } catch (CFileException* error) {
        // The error names ZipFile's path even though the bytes were going to the output and no
        // such file exists.
        EXPECT_EQ(error->m_strFileName, CString(dir / "named.ezp"));
        error->Delete();
    }
    EXPECT_FALSE(ekzip::testing::FileExists(dir / "named.ezp"));
    // The failed run leaves nothing beside the two source files.
    EXPECT_EQ(ekzip::testing::FilesBelow(dir.path()),
              (std::vector<std::string>{"a/big.bin", "a/x.txt"}));
}

} // namespace
