/*
 * Runs the zip engine's unzip over small archives built in memory and checks what it leaves on
 * disk and what it reports. A typical case writes its bytes to an archive in a scratch folder,
 * builds an engine on that path with mode flags and calls Unzip. It then compares the result, the
 * restored files, the file list, the error count and the messages collected by the scripted user
 * interface. A result of 1 stands for a run without failures, 0 for one with them. The last two
 * cases leave the engine aside and check how the inflate buffer grows and how it behaves when
 * memory is short.
 */
#include "format/inflate_buffer.h"
#include "host/test_counters.h"
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/host/hard_close.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ekzip::testing::AllocationLimit;
using ekzip::testing::ChunkedEntryBytes;
using ekzip::testing::EntryBytes;
using ekzip::testing::FileExists;
using ekzip::testing::RandomBytes;
using ekzip::testing::ReadFile;
using ekzip::testing::ScratchDir;
using ekzip::testing::ScriptedUi;
using ekzip::testing::WriteFile;

// Compared whole, so the double spaces count. It is expected once for each Unzip call that ends
// with errors, after any message about a single entry, but not when the archive is missing or the
// target cannot be made.
const std::string kWarning =
    "Warning:  Errors were encountered while opening the project file.  "
    "Project data and/or specifications may be incomplete.  "
    "Please recover the data (including missing data and specifications) into a clean project "
    "after opening.";

// Gives the list in its own order and with its repeats, since a file stored in several chunks is
// listed once for each of them.
std::vector<std::string> Paths(CekZipEngine& engine) {
    return ekzip::testing::Texts(engine.GetFileList());
}

// A chunk whose payload does not inflate: its stream starts a block of the
// reserved type.
std::string DamagedEntryBytes(const std::string& name, const std::string& data) {
    std::string payload = ekzip::testing::Deflate(data);
    // The first two bytes are the zlib header, so index 2 is where the first block starts. In
    // binary 0x07 ends in 111: the lowest bit marks the last block and the next two, 11, are the
    // type that Deflate reserves.
    payload[2] = 0x07;
    // Both lengths stay true because one byte was overwritten in place. Only the inflating fails,
    // and the reader can still step over the payload to the next entry.
    return ekzip::testing::RawEntryBytes(name, std::to_string(data.size()),
                                         std::to_string(payload.size()), payload);
}

// Every test gets a fresh fixture. The engine is not handed ui, yet its messages and progress
// arrive there, so ui has to exist before an engine runs; as a member it also outlives the engines
// that the tests create locally.
class UnzipTest : public ::testing::Test {
protected:
    // Each call writes to the same in.ezp, so a test that needs two archives at once has to give
    // the second a path of its own, as ErrorsCountOverTheEngineLife does.
    std::string Archive(const std::string& bytes) {
        std::string path = dir / "in.ezp";
        WriteFile(path, bytes);
        return path;
    }
    ScratchDir dir;
    ScriptedUi ui;
};

TEST_F(UnzipTest, PlainAndChunkedFilesListEveryEntry) {
    std::string small = "small file";
    std::string big = RandomBytes(2500);
    CekZipEngine engine(Archive(EntryBytes("a.txt", small) + ChunkedEntryBytes("b.bin", big, 1000)),
                        ModeShowMessages);
    std::string target = dir / "out";
    ASSERT_EQ(engine.Unzip(target), 1);
    EXPECT_EQ(ReadFile(dir / "out/a.txt"), small);
    EXPECT_EQ(ReadFile(dir / "out/b.bin"), big);
    std::string b = dir / "out/b.bin";
    // The list has one path for each entry read, not for each file: 2500 bytes in pieces of 1000
    // make chunks of 1000, 1000 and 500, so b.bin stands there three times.
    EXPECT_EQ(Paths(engine), (std::vector<std::string>{dir / "out/a.txt", b, b, b}));
    EXPECT_EQ(engine.GetErrors(), 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(UnzipTest, TargetIsPrepared) {
    std::string archive = Archive(EntryBytes("x.txt", "x"));
    std::string sep(1, ekzip::platform::kPathSeparator);
    {
        SCOPED_TRACE("trailing separators go; nested folders are made");
        CekZipEngine engine(archive, 0);
        ASSERT_EQ(engine.Unzip(dir / "n1/n2/n3" + sep + sep + sep), 1);
        EXPECT_EQ(Paths(engine), std::vector<std::string>{dir / "n1/n2/n3/x.txt"});
        EXPECT_EQ(ReadFile(dir / "n1/n2/n3/x.txt"), "x");
    }
    {
        SCOPED_TRACE("an empty target is the current folder");
        fs::path previous = fs::current_path();
        fs::create_directory(dir / "cwd");
        fs::current_path(dir / "cwd");
        CekZipEngine engine(archive, 0);
        int result = engine.Unzip("");
        std::vector<std::string> paths = Paths(engine);
        // The current folder belongs to the whole process. It is set back before the first check,
        // because a failing ASSERT leaves the test at once and later tests would then run inside
        // this scratch folder.
        fs::current_path(previous);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(ReadFile(dir / "cwd/x.txt"), "x");
        ASSERT_EQ(paths.size(), 1u);
        // Compares the files and not the spelling of the paths. As the current folder has been set
        // back by now, a listed path that was relative to it would no longer lead to the file.
        EXPECT_TRUE(fs::equivalent(paths[0], dir / "cwd/x.txt"));
    }
}

TEST_F(UnzipTest, MissingArchiveIsFoundAfterTheTargetIsMade) {
    CekZipEngine engine(dir / "missing.ezp", ModeShowMessages);
    // Put in beforehand to show that Unzip empties the list even when it gives up before reading
    // an entry.
    engine.GetFileList().AddTail("stale");
    EXPECT_EQ(engine.Unzip(dir / "made/here"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "made/here"));
    EXPECT_TRUE(engine.GetFileList().IsEmpty());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"The zip file " + (dir / "missing.ezp") +
                                                   " doesn't exist."});
}

TEST_F(UnzipTest, TargetThatCannotBeMade) {
    // A regular file stands where a parent folder would be needed, so file/sub cannot be created.
    WriteFile(dir / "file", "a file, not a folder");
    std::string target = dir / "file/sub";
    // Both elements must have one type, or the type of the braced list could not be deduced.
    for (int mode : {int(ModeShowMessages), 0}) {
        SCOPED_TRACE(mode);
        // Both passes share ui, so without this the silent pass would still find the message of
        // the first.
        ui.messages.clear();
        CekZipEngine engine(Archive(EntryBytes("x.txt", "x")), mode);
        EXPECT_EQ(engine.Unzip(target), 0);
        EXPECT_TRUE(engine.GetFileList().IsEmpty());
        if (mode & ModeShowMessages) {
            EXPECT_EQ(ui.Texts(),
                      std::vector<std::string>{"Can't create directory " + target + " for unzip."});
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
    }
}

TEST_F(UnzipTest, EmptyArchiveRestoresNothing) {
    CekZipEngine engine(Archive(""), ModeShowMessages);
    EXPECT_EQ(engine.Unzip(dir / "out"), 1);
    EXPECT_TRUE(engine.GetFileList().IsEmpty());
    // This also shows that the target was made, since is_empty throws for a path that does not
    // exist.
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// Of two entries that land on one file, the first is kept and the second
// fails: neither replaces the other.
TEST_F(UnzipTest, WithoutRelativePathsEveryFileLandsInTheTarget) {
    // Without ModeRelativePaths the folder part of a name is dropped, so a\x.txt and b\x.txt both
    // become out/x.txt.
    CekZipEngine engine(Archive(EntryBytes("a\\x.txt", "first") + EntryBytes("b\\x.txt", "second")),
                        ModeShowMessages);
    EXPECT_EQ(engine.Unzip(dir / "out"), 0);
    EXPECT_EQ(engine.GetErrors(), 1);
    EXPECT_EQ(ReadFile(dir / "out/x.txt"), "first");
    EXPECT_FALSE(fs::exists(dir / "out/a"));
    // The refused second entry is not listed, whereas a damaged chunk is, as
    // DamagedChunkRestoresNothingOfItsFile shows.
    EXPECT_EQ(Paths(engine), std::vector<std::string>{dir / "out/x.txt"});
}

TEST_F(UnzipTest, WithRelativePathsFoldersAreMade) {
    // Both the backslash and the slash separate folders in an entry's name.
    CekZipEngine engine(Archive(EntryBytes("a\\b\\x.txt", "deep") + EntryBytes("y.txt", "top") +
                                EntryBytes("c/z.txt", "slash")),
                        ModeShowMessages | ModeRelativePaths);
    ASSERT_EQ(engine.Unzip(dir / "out"), 1);
    EXPECT_EQ(ReadFile(dir / "out/a/b/x.txt"), "deep");
    EXPECT_EQ(ReadFile(dir / "out/y.txt"), "top");
    EXPECT_EQ(ReadFile(dir / "out/c/z.txt"), "slash");
    EXPECT_EQ(Paths(engine), (std::vector<std::string>{dir / "out/a/b/x.txt", dir / "out/y.txt",
                                                       dir / "out/c/z.txt"}));
}

TEST_F(UnzipTest, EmptyEntryCreatesOrCutsItsFile) {
    // An entry without data must still replace what is there: if writing were skipped for zero
    // bytes, the old content would remain.
    WriteFile(dir / "out/old.txt", "old content");
    CekZipEngine engine(Archive(EntryBytes("old.txt", "") + EntryBytes("new.txt", "")), 0);
    ASSERT_EQ(engine.Unzip(dir / "out"), 1);
    ASSERT_TRUE(FileExists(dir / "out/old.txt"));
    ASSERT_TRUE(FileExists(dir / "out/new.txt"));
    EXPECT_EQ(fs::file_size(dir / "out/old.txt"), 0u);
    EXPECT_EQ(fs::file_size(dir / "out/new.txt"), 0u);
}

TEST_F(UnzipTest, DamagedChunkRestoresNothingOfItsFile) {
    // All or nothing: the file that stood there before stays as it was.
    WriteFile(dir / "out/f.bin", "the earlier file");
    std::string c0 = RandomBytes(100, 1), c1 = RandomBytes(100, 2), c2 = RandomBytes(100, 3),
                c3 = RandomBytes(50, 4);
    CekZipEngine engine(Archive(EntryBytes("f.bin##0##", c0) + EntryBytes("f.bin##1##", c1) +
                                DamagedEntryBytes("f.bin##2##", c2) + EntryBytes("f.bin##3##", c3) +
                                EntryBytes("g.txt", "g")),
                        ModeShowMessages);
    EXPECT_EQ(engine.Unzip(dir / "out"), 0);
    EXPECT_EQ(ReadFile(dir / "out/f.bin"), "the earlier file");
    EXPECT_EQ(ReadFile(dir / "out/g.txt"), "g");
    // The exact list also shows that no temporary file with the bytes of chunks 0 and 1 is left
    // behind.
    EXPECT_EQ(ekzip::testing::FilesBelow(dir / "out"),
              (std::vector<std::string>{"f.bin", "g.txt"}));
    // Only chunk 2 counts. Chunk 3 is intact but comes after its file was given up, and adds no
    // error.
    EXPECT_EQ(engine.GetErrors(), 1);
    // Four chunks of f.bin and g.txt: paths are listed although f.bin was not restored.
    EXPECT_EQ(Paths(engine).size(), 5u);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{kWarning});
}

TEST_F(UnzipTest, MissingChunkFailsItsFileOnce) {
    // After the gap nothing says where the file's bytes go: the file fails
    // once, and its later chunks go nowhere without more errors.
    CekZipEngine engine(Archive(EntryBytes("f.bin##0##", "zero") + EntryBytes("f.bin##2##", "two") +
                                EntryBytes("f.bin##3##", "three") +
                                EntryBytes("f.bin##4##", "four") + EntryBytes("g.txt", "g")),
                        0);
    EXPECT_EQ(engine.Unzip(dir / "out"), 0);
    EXPECT_FALSE(fs::exists(dir / "out/f.bin"));
    EXPECT_EQ(ReadFile(dir / "out/g.txt"), "g");
    EXPECT_EQ(engine.GetErrors(), 1);
}

TEST_F(UnzipTest, DamagedFirstChunkCreatesNoFile) {
    CekZipEngine engine(Archive(DamagedEntryBytes("f.bin##0##", "zero") +
                                EntryBytes("f.bin##1##", "one") +
                                DamagedEntryBytes("f.bin##2##", "two") +
                                EntryBytes("f.bin##3##", "three") + EntryBytes("g.txt", "g")),
                        0);
    EXPECT_EQ(engine.Unzip(dir / "out"), 0);
    EXPECT_FALSE(fs::exists(dir / "out/f.bin"));
    EXPECT_EQ(ReadFile(dir / "out/g.txt"), "g");
    // Chunks 0 and 2 are damaged and count one each, even though the file was already given up at
    // chunk 0; the intact chunks 1 and 3 add nothing.
    EXPECT_EQ(engine.GetErrors(), 2); // each chunk that itself fails
    EXPECT_EQ(Paths(engine).size(), 5u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(UnzipTest, PayloadCutShortEndsReading) {
    std::string whole = EntryBytes("a.txt", RandomBytes(500));
    // Random bytes hardly shrink, so dropping the last ten leaves the entry's header whole and its
    // payload shorter than the header says.
    CekZipEngine engine(Archive(EntryBytes("first.txt", "1") + whole.substr(0, whole.size() - 10)),
                        0);
    EXPECT_EQ(engine.Unzip(dir / "out"), 0);
    EXPECT_EQ(engine.GetErrors(), 1);
    EXPECT_EQ(ReadFile(dir / "out/first.txt"), "1");
    EXPECT_FALSE(fs::exists(dir / "out/a.txt"));
    EXPECT_EQ(Paths(engine).size(), 2u);
}

TEST_F(UnzipTest, ErrorsCountOverTheEngineLife) {
    std::string bad = Archive(DamagedEntryBytes("bad.txt", "bad"));
    std::string good = dir / "good.ezp";
    WriteFile(good, EntryBytes("good.txt", "good"));
    CekZipEngine engine(bad, ModeShowMessages);
    EXPECT_EQ(engine.Unzip(dir / "out"), 0);
    engine.SetZipFile(good);
    // Restores good.txt and still returns 0, because SetZipFile does not reset the error count of
    // the first run. The warning is shown again for the same reason, while the file list holds
    // only the latest run's path.
    EXPECT_EQ(engine.Unzip(dir / "out"), 0);
    EXPECT_EQ(ReadFile(dir / "out/good.txt"), "good");
    EXPECT_EQ(Paths(engine), std::vector<std::string>{dir / "out/good.txt"});
    EXPECT_EQ(engine.GetErrors(), 1);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kWarning, kWarning}));
}

TEST_F(UnzipTest, NoMemoryPassesTheEntryOver) {
    std::string big = RandomBytes(200000);
    CekZipEngine engine(Archive(EntryBytes("big.bin", big) + EntryBytes("small.txt", "small")),
                        ModeShowMessages);
    int result = 0;
    {
        // The limit covers the unzip alone; the inner scope ends it before the checks below need
        // memory of their own.
        AllocationLimit limit(100000);
        result = engine.Unzip(dir / "out");
    }
    // A file that could not be had is a failure like any other.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine.GetErrors(), 1);
    EXPECT_FALSE(fs::exists(dir / "out/big.bin"));
    EXPECT_EQ(ReadFile(dir / "out/small.txt"), "small");
    // The path is listed before room is made for the entry.
    EXPECT_EQ(Paths(engine),
              (std::vector<std::string>{dir / "out/big.bin", dir / "out/small.txt"}));
    EXPECT_EQ(
        ui.Texts(),
        (std::vector<std::string>{
            "Unzip file big.bin error: Could not allocate memory to read full file.", kWarning}));
}

// On threads, entries read together on a worker are read one by one when
// there is no room for all of them: only the entry that does not fit fails.
TEST_F(UnzipTest, NoMemoryOnThreadsFailsOnlyTheEntryThatDoesNotFit) {
    const std::string archive =
        Archive(EntryBytes("big.bin", RandomBytes(60000)) + EntryBytes("small.txt", "small"));
    for (unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        // Each thread count restores into a folder of its own, so no pass can find the small.txt
        // of an earlier one.
        const std::string out = dir / ("out" + std::to_string(threads));
        CekZipEngine engine(archive, 0);
        ekzip::SetThreadCount(engine, threads);
        int result = 0;
        {
            // The 60000 bytes of big.bin cannot be had under this limit, while small.txt fits
            // easily.
            AllocationLimit limit(50000);
            result = engine.Unzip(out);
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(engine.GetErrors(), 1);
        EXPECT_FALSE(fs::exists(out + "/big.bin"));
        EXPECT_EQ(ReadFile(out + "/small.txt"), "small");
    }
}

// All or nothing: no memory for a later chunk gives up its whole file (the
// earlier one stays, its later chunks go nowhere); the next file is restored.
TEST_F(UnzipTest, NoMemoryForALaterChunkGivesUpItsFile) {
    WriteFile(dir / "out/f.bin", "earlier");
    CekZipEngine engine(Archive(EntryBytes("f.bin##0##", "zero") +
                                EntryBytes("f.bin##1##", RandomBytes(200000)) +
                                EntryBytes("f.bin##2##", "two") + EntryBytes("g.txt", "g")),
                        ModeShowMessages);
    int result = 0;
    {
        AllocationLimit limit(100000);
        result = engine.Unzip(dir / "out");
    }
    EXPECT_EQ(result, 0);
    // Only chunk 1 counts; chunk 2 would fit but belongs to a file already given up.
    EXPECT_EQ(engine.GetErrors(), 1);
    EXPECT_EQ(ReadFile(dir / "out/f.bin"), "earlier");
    EXPECT_EQ(ReadFile(dir / "out/g.txt"), "g");
    EXPECT_EQ(ekzip::testing::FilesBelow(dir / "out"),
              (std::vector<std::string>{"f.bin", "g.txt"}));
    // The message names the file, f.bin, without the chunk mark of the entry that failed.
    EXPECT_EQ(
        ui.Texts(),
        (std::vector<std::string>{
            "Unzip file f.bin error: Could not allocate memory to read full file.", kWarning}));
}

TEST_F(UnzipTest, HardCloseComesFirstInUnzipAndItsWorker) {
    CekZipEngine engine(Archive(EntryBytes("x.txt", "x")), 0);
    unsigned long long before = ekzip::HardCloseCountForTesting();
    engine.Unzip(dir / "out");
    // Compares a difference, because the counter runs on across engines and tests: one call comes
    // from Unzip itself and one from its worker.
    EXPECT_EQ(ekzip::HardCloseCountForTesting() - before, 2u);
}

// Progress counts the bytes restored, not the compressed bytes read: a file
// that compressed well is most of the work left after its payload was read.
TEST_F(UnzipTest, ProgressCountsTheBytesRestored) {
    const std::string well_compressed(300000, 'a');
    std::string bytes = EntryBytes("a.txt", well_compressed) + EntryBytes("b.txt", "bbbb");
    CekZipEngine engine(Archive(bytes), 0);
    ASSERT_EQ(engine.Unzip(dir / "out"), 1);
    // An ASSERT, since the checks below index into the reports and must not run with fewer than
    // three.
    ASSERT_EQ(ui.progress.size(), 3u); // one per entry, then the last
    // After a.txt 300000 of 300004 bytes are done. Counted by compressed bytes this would be a
    // tiny number, as a run of one letter deflates to almost nothing.
    EXPECT_EQ(ui.progress[0].bytes_done, well_compressed.size());
    EXPECT_EQ(ui.progress[2].bytes_done, well_compressed.size() + 4);
    for (const ekzip::Progress& p : ui.progress) {
        EXPECT_EQ(p.work, ekzip::Progress::Work::kUnpacking);
        EXPECT_EQ(p.bytes_total, well_compressed.size() + 4);
    }
    // The report for the last entry is not yet the end; a separate closing report carries the
    // finished flag.
    EXPECT_FALSE(ui.progress[1].finished);
    EXPECT_TRUE(ui.progress[2].finished);
}

TEST(InflateBuffer, GrowsByDoublingUpToAChunk) {
    ekzip::format::InflateBuffer buffer;
    struct Step {
        uint32_t needed;
        uint64_t capacity;
    };
    // The steps build on each other, so their order matters. 200 is double 100; 300 doubles 200 to
    // 400; 50 changes nothing. Double 400 is far below 0x90000, so the exact length is taken. For
    // 0xA0000 the double, 0x120000, is capped at 0x100000, and 0x180000 lies above the cap and is
    // again taken exactly.
    const Step steps[] = {{100, 100},         {200, 200},          {300, 400},          {50, 400},
                          {0x90000, 0x90000}, {0xA0000, 0x100000}, {0x180000, 0x180000}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.needed);
        ASSERT_TRUE(buffer.Reserve(step.needed));
        EXPECT_EQ(buffer.capacity(), step.capacity);
    }
}

TEST(InflateBuffer, FallsBackToTheExactLengthWhenShort) {
    ekzip::format::InflateBuffer buffer;
    ASSERT_TRUE(buffer.Reserve(1000));
    AllocationLimit limit(1500);
    bool exact = buffer.Reserve(1200); // 2000 fails, 1200 fits
    // Read before the next Reserve, which fails and sets the capacity to 0.
    uint64_t capacity = buffer.capacity();
    // Neither the double, 2400, nor the exact 1600 fits under 1500.
    bool too_big = buffer.Reserve(1600);
    EXPECT_TRUE(exact);
    EXPECT_EQ(capacity, 1200u);
    EXPECT_FALSE(too_big);
    // A failed Reserve also gives up the memory held before, so a caller cannot go on using the
    // earlier 1200 bytes.
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0u);
}

} // namespace
