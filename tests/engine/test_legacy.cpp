// The legacy single-stream format, through a class derived from the engine:
// round trips, the record stream, the temporary file, and hostile records.
#include "format/compressed_file.h"
#include "host/test_counters.h"
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/host/hard_close.h>

#include "tests/support/file_holder.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ekzip::testing::AllocationLimit;
using ekzip::testing::FileExists;
using ekzip::testing::FilesBelow;
using ekzip::testing::Native;
using ekzip::testing::ReadFile;
using ekzip::testing::ScratchDir;
using ekzip::testing::ScriptedUi;
using ekzip::testing::WriteFile;

class LegacyEngine : public CekZipEngine {
public:
    using CekZipEngine::CekZipEngine;
    using CekZipEngine::CommonPath;
    using CekZipEngine::DoUnzip1;
    using CekZipEngine::DoZip1;
    using CekZipEngine::GetTempDir;
    using CekZipEngine::UnCompressData;
};

std::vector<std::string> ListOf(CekZipEngine& engine) {
    return ekzip::testing::Texts(engine.GetFileList());
}

// A record stream stored as a legacy archive, written without the engine.
void WriteLegacyArchive(const std::string& path, const std::string& records) {
    ekzip::format::CompressedFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    file.Write(records.data(), static_cast<UINT>(records.size()));
    file.Close();
}

std::string Record(const std::string& name, const std::string& content) {
    return name + "\n" + std::to_string(content.size()) + "\n" + content;
}

void SetEnvironment(const std::string& assignment) {
    static std::vector<std::string> kept; // putenv keeps the very text it is given
    kept.push_back(assignment);
    putenv(kept.back().data());
}

// Each test gets a temporary folder of its own, so that what a run leaves in
// it is seen.
class Legacy : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch / "tmp");
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
            // Without an '=' glibc removes a variable; Windows does that for "NAME=".
            const char* old = std::getenv(name);
            std::string unset = ekzip::platform::kHasDrives ? std::string(name) + "=" : name;
            saved_.push_back(old ? std::string(name) + "=" + old : unset);
            SetEnvironment(std::string(name) + "=" + (scratch / "tmp"));
        }
        temp_file = std::string(LegacyEngine().GetTempDir().str()) +
                    ekzip::platform::kPathSeparator + "EKZIP_TMP.TMP";
        ASSERT_EQ(temp_file.find(scratch.path()), 0u) << temp_file;
    }
    void TearDown() override {
        for (const std::string& assignment : saved_)
            SetEnvironment(assignment);
    }

    ScratchDir scratch;
    ScriptedUi ui;
    std::string temp_file; // the fixed name beside which each run makes its own

    // The files in the temporary folder, which a run must leave as it found.
    std::vector<std::string> LeftInTemp() const {
        return FilesBelow(LegacyEngine().GetTempDir().str());
    }

private:
    std::vector<std::string> saved_;
};

TEST_F(Legacy, RoundTripRestoresEveryNonEmptyFileAndListsItsPath) {
    const std::string a = scratch / "src/a.txt";
    const std::string b = scratch / "src/b.bin";
    const std::string empty = scratch / "src/empty.txt";
    WriteFile(a, "alpha\nwith a line feed\n");
    WriteFile(b, ekzip::testing::RandomBytes(300000, 5));
    WriteFile(empty, "");
    const std::string archive = scratch / "legacy.ezp";
    const std::string dest = scratch / "dest";
    fs::create_directories(dest);

    LegacyEngine writer(CString(archive), ModeShowMessages);
    for (const std::string& path : {a, b, empty})
        writer.GetFileList().AddTail(path.c_str());
    ASSERT_EQ(writer.DoZip1(), 1);
    EXPECT_TRUE(ui.messages.empty());

    LegacyEngine reader(CString(archive), ModeShowMessages);
    reader.DoUnzip1(CString(dest));
    EXPECT_EQ(FilesBelow(dest), (std::vector<std::string>{"a.txt", "b.bin"}));
    EXPECT_EQ(ReadFile(dest + Native("/a.txt")), ReadFile(a));
    EXPECT_TRUE(ReadFile(dest + Native("/b.bin")) == ReadFile(b));
    const std::string out_a = dest + Native("/a.txt");
    const std::string out_b = dest + Native("/b.bin");
    EXPECT_EQ(ListOf(reader), (std::vector<std::string>{out_a, out_b}));
    EXPECT_TRUE(LeftInTemp().empty()) << LeftInTemp()[0];

    // A second extraction by the same engine lists every path again.
    reader.DoUnzip1(CString(dest));
    EXPECT_EQ(ListOf(reader), (std::vector<std::string>{out_a, out_b, out_a, out_b}));
    EXPECT_TRUE(LeftInTemp().empty()) << LeftInTemp()[0];
}

TEST_F(Legacy, RecordStreamHoldsNameLengthAndContent) {
    const std::string sub = scratch / "proj/sub/x.txt";
    const std::string top = scratch / "proj/y.txt";
    WriteFile(sub, "xx");
    WriteFile(top, "yyy");
    const std::string archive = scratch / "legacy.ezp";
    const std::string stream = scratch / "stream.bin";

    struct Case {
        int mode;
        std::string common_path;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0, "", "x.txt\n2\nxxy.txt\n3\nyyy"},
        {ModeRelativePaths, scratch / "proj", "sub\\x.txt\n2\nxxy.txt\n3\nyyy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LegacyEngine engine(CString(archive), c.mode);
        engine.CommonPath = CString(c.common_path);
        engine.GetFileList().AddTail(sub.c_str());
        engine.GetFileList().AddTail(top.c_str());
        ASSERT_EQ(engine.DoZip1(), 1);
        engine.UnCompressData(CString(stream));
        EXPECT_EQ(ReadFile(stream), c.expected);
    }
}

TEST_F(Legacy, RelativePathsRecreateFoldersAndOtherwiseLandInTheDestination) {
    WriteLegacyArchive(scratch / "legacy.ezp", Record("a\\b\\x.txt", "deep"));
    for (int mode : {0, static_cast<int>(ModeRelativePaths)}) {
        SCOPED_TRACE(mode);
        const std::string dest = scratch / ("dest" + std::to_string(mode));
        fs::create_directories(dest);
        LegacyEngine engine(CString(scratch / "legacy.ezp"), mode);
        engine.DoUnzip1(CString(dest));
        const std::string expected = mode ? "a/b/x.txt" : "x.txt";
        EXPECT_EQ(FilesBelow(dest), std::vector<std::string>{expected});
        EXPECT_EQ(ReadFile(dest + Native("/" + expected)), "deep");
    }
}

TEST_F(Legacy, EmptyListStillWritesAnArchiveThatExtractsNothing) {
    const std::string archive = scratch / "empty.ezp";
    LegacyEngine writer(CString(archive), 0);
    ASSERT_EQ(writer.DoZip1(), 1);
    ASSERT_TRUE(FileExists(archive));

    const std::string dest = scratch / "dest";
    fs::create_directories(dest);
    LegacyEngine reader(CString(archive), 0);
    reader.DoUnzip1(CString(dest));
    EXPECT_TRUE(FilesBelow(dest).empty());
    EXPECT_TRUE(ListOf(reader).empty());
    EXPECT_TRUE(LeftInTemp().empty()) << LeftInTemp()[0];
}

TEST_F(Legacy, MissingSourceIsReportedAndSkipped) {
    const std::string present = scratch / "here.txt";
    const std::string missing = scratch / "gone.txt";
    WriteFile(present, "kept");
    const std::string archive = scratch / "legacy.ezp";
    LegacyEngine writer(CString(archive), ModeShowMessages);
    writer.GetFileList().AddTail(missing.c_str());
    writer.GetFileList().AddTail(present.c_str());
    ASSERT_EQ(writer.DoZip1(), 1);
    EXPECT_EQ(ui.Texts(),
              std::vector<std::string>{"Zip file " + missing + " error: error code = 2"});

    writer.UnCompressData(CString(scratch / "stream.bin"));
    EXPECT_EQ(ReadFile(scratch / "stream.bin"), "here.txt\n4\nkept");
}

TEST_F(Legacy, BufferThatCannotBeHadWritesNoArchive) {
    const std::string big = scratch / "big.bin";
    WriteFile(big, std::string(5000, 'b'));
    const std::string archive = scratch / "legacy.ezp";
    WriteFile(archive, "earlier archive");
    LegacyEngine writer(CString(archive), ModeShowMessages);
    writer.GetFileList().AddTail(big.c_str());

    int result = 0;
    {
        AllocationLimit limit(4096);
        result = writer.DoZip1();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ui.Texts(),
              std::vector<std::string>{"Zip file " + big +
                                       " error: Could not allocate memory to store full file."});
    EXPECT_EQ(ReadFile(archive), "earlier archive");
}

// The chunked writer's MDF and LDF exclusion has no part here, and each
// worker makes the host's close call once, before anything else.
TEST_F(Legacy, DatabaseFilesAreStoredAndEachWorkerClosesTheHostsFilesOnce) {
    const std::string mdf = scratch / "db/data.MDF";
    const std::string ldf = scratch / "db/log.ldf";
    WriteFile(mdf, "rows");
    WriteFile(ldf, "log");
    const std::string archive = scratch / "legacy.ezp";
    LegacyEngine writer(CString(archive), 0);
    writer.GetFileList().AddTail(mdf.c_str());
    writer.GetFileList().AddTail(ldf.c_str());
    unsigned long long closes = ekzip::HardCloseCountForTesting();
    ASSERT_EQ(writer.DoZip1(), 1);
    EXPECT_EQ(ekzip::HardCloseCountForTesting() - closes, 1u);

    const std::string dest = scratch / "dest";
    fs::create_directories(dest);
    LegacyEngine reader(CString(archive), 0);
    closes = ekzip::HardCloseCountForTesting();
    reader.DoUnzip1(CString(dest));
    EXPECT_EQ(ekzip::HardCloseCountForTesting() - closes, 1u);
    EXPECT_EQ(FilesBelow(dest), (std::vector<std::string>{"data.MDF", "log.ldf"}));
}

// No copy buffer: the message shows only under ModeShowMessages, and no
// target is made. The buffer is sized by the container, so an archive of an
// empty list has one and unpacks without the message.
TEST_F(Legacy, CopyBufferThatCannotBeHadMakesNoTarget) {
    const std::string empty_archive = scratch / "empty.ezp";
    WriteLegacyArchive(empty_archive, "");
    const std::string full_archive = scratch / "full.ezp";
    WriteLegacyArchive(full_archive, Record("a.txt", ekzip::testing::RandomBytes(20000, 3)));
    struct Case {
        std::string archive;
        size_t limit;
        int mode;
        bool message;
    };
    const std::vector<Case> cases = {
        {empty_archive, SIZE_MAX, ModeShowMessages, false},
        {full_archive, 4096, ModeShowMessages, true},
        {full_archive, 4096, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive + " " + std::to_string(c.mode));
        ui.messages.clear();
        const std::string target = scratch / "stream.bin";
        fs::remove(target);
        LegacyEngine engine(CString(c.archive), c.mode);
        {
            AllocationLimit limit(c.limit);
            engine.UnCompressData(CString(target));
        }
        EXPECT_EQ(FileExists(target), c.limit == SIZE_MAX);
        EXPECT_EQ(ui.Texts(),
                  c.message
                      ? std::vector<std::string>{"Could not allocate enough memory to hold file"}
                      : std::vector<std::string>{});
    }
}

// Without a temporary folder the temporary file goes into the destination:
// a folder in its way there stops the extraction.
TEST_F(Legacy, WithoutATemporaryFolderTheDestinationHoldsTheTemporaryFile) {
    // A temporary folder too long for the platform's answer, below a folder
    // that does not exist: the system names none.
    const std::string unusable = scratch / ("missing/" + std::string(300, 't'));
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        SetEnvironment(std::string(name) + "=" + unusable);
    if (!LegacyEngine().GetTempDir().IsEmpty())
        GTEST_SKIP() << "the system still names a temporary folder";
    const std::string archive = scratch / "legacy.ezp";
    WriteLegacyArchive(archive, Record("a.txt", "alpha"));

    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        const std::string dest = scratch / (blocked ? "blocked" : "dest");
        fs::create_directories(dest);
        if (blocked)
            fs::create_directories(dest + Native("/EKZIP_TMP.TMP"));
        LegacyEngine engine(CString(archive), 0);
        engine.DoUnzip1(CString(dest));
        // A folder of the fixed name is no obstacle: the run's file is its own.
        EXPECT_EQ(FilesBelow(dest), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(ReadFile(dest + Native("/a.txt")), "alpha");
    }
}

// A file another opener holds fails the writer's exclusive opening: it is
// reported and left out, or, with ModeCopyLocked, stored from a copy in the
// temporary folder under the name of its own path. The copy stays.
TEST_F(Legacy, HeldFileIsReportedOrStoredFromACopy) {
    const std::string held = scratch / "src/held.txt";
    WriteFile(held, "held content");
    ekzip::platform::FileError error;
    // Held as a program writing it holds it: another reader would not count.
    ekzip::platform::FileHandle holder = ekzip::platform::OpenFile(
        held, ekzip::platform::Access::kRead, ekzip::testing::kWriterShare,
        ekzip::platform::Creation::kOpenExisting, error);
    ASSERT_NE(holder, ekzip::platform::kNoFile);
    const std::string copy = std::string(LegacyEngine().GetTempDir().str()) +
                             ekzip::platform::kPathSeparator + "held.txt";

    for (int mode : {static_cast<int>(ModeShowMessages), ModeShowMessages | ModeCopyLocked}) {
        SCOPED_TRACE(mode);
        ui.messages.clear();
        LegacyEngine writer(CString(scratch / "legacy.ezp"), mode);
        writer.GetFileList().AddTail(held.c_str());
        ASSERT_EQ(writer.DoZip1(), 1);
        if (mode & ModeCopyLocked) {
            EXPECT_TRUE(ui.messages.empty());
            writer.UnCompressData(CString(scratch / "stream.bin"));
            EXPECT_EQ(ReadFile(scratch / "stream.bin"), "held.txt\n12\nheld content");
            EXPECT_TRUE(FileExists(copy));
        } else {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text.rfind("Zip file " + held + " error: error code = ", 0),
                      0u);
            EXPECT_FALSE(FileExists(copy));
        }
    }
    ekzip::platform::CloseFile(holder);
}

// Names that would lead out of the destination never write outside it; the
// records after them are extracted normally.
TEST_F(Legacy, HostileNamesStayInsideTheDestination) {
    struct Case {
        int mode;
        std::string name;
        std::string lands; // relative to the destination; empty: not extracted
    };
    const std::vector<Case> cases = {
        {ModeRelativePaths, "..\\evil.txt", ""},
        {ModeRelativePaths, "a\\..\\..\\evil.txt", ""},
        {ModeRelativePaths, "a/../../evil.txt", ""},
        {ModeRelativePaths, "sub\\..", ""},
        {ModeRelativePaths, "\\abs\\evil.txt", "abs/evil.txt"},
        {ModeRelativePaths, "C:\\drive\\evil.txt", "drive/evil.txt"},
        {0, "..\\..\\evil.txt", "evil.txt"},
        {0, "C:\\evil.txt", "evil.txt"},
        {0, "sub\\..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir box;
        const std::string dest = box / "a/b/dest";
        fs::create_directories(dest);
        const std::string archive = box / "hostile.ezp";
        WriteLegacyArchive(archive, Record(c.name, "evil") + Record("after.txt", "fine"));

        LegacyEngine engine(CString(archive), c.mode);
        engine.DoUnzip1(CString(dest));
        std::vector<std::string> expected = {"after.txt"};
        if (!c.lands.empty())
            expected.push_back(c.lands);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesBelow(dest), expected);
        // Nothing but the archive and the destination's own files anywhere.
        EXPECT_EQ(FilesBelow(box.path()).size(), expected.size() + 1);
        EXPECT_EQ(ListOf(engine).size(), expected.size());
        EXPECT_EQ(ReadFile(dest + Native("/after.txt")), "fine");
    }
}

// Two records of one file: the first is kept, the second fails and counts,
// and the records after it are restored.
TEST_F(Legacy, SecondRecordOfOneFileFailsAndKeepsTheFirst) {
    const struct {
        int mode;
        const char* second;
        const char* kept; // relative to the destination
    } cases[] = {
        {ModeRelativePaths, "d/./f.txt", "/d/f.txt"},
        {0, "other\\f.txt", "/f.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        ScratchDir box;
        const std::string archive = box / "twice.ezp";
        WriteLegacyArchive(archive, Record("d\\f.txt", "first") + Record(c.second, "second") +
                                        Record("z.txt", "z"));
        const std::string dest = box / "dest";
        fs::create_directories(dest);
        LegacyEngine engine(CString(archive), c.mode);
        engine.DoUnzip1(CString(dest));
        EXPECT_EQ(engine.GetErrors(), 1);
        EXPECT_EQ(ReadFile(dest + Native(c.kept)), "first");
        EXPECT_EQ(ListOf(engine),
                  (std::vector<std::string>{dest + Native(c.kept), dest + Native("/z.txt")}));
    }
}

TEST_F(Legacy, RecordLongerThanTheRestIsNotRestored) {
    const std::string archive = scratch / "cut.ezp";
    WriteLegacyArchive(archive, "whole.txt\n4\nfourfirst.txt\n4000000000\nonly this");
    const std::string dest = scratch / "dest";
    fs::create_directories(dest);
    WriteFile(dest + Native("/first.txt"), "earlier");
    LegacyEngine engine(CString(archive), ModeShowMessages);
    engine.DoUnzip1(CString(dest));
    EXPECT_EQ(ReadFile(dest + Native("/whole.txt")), "four");
    EXPECT_EQ(ReadFile(dest + Native("/first.txt")), "earlier");
    EXPECT_EQ(ekzip::testing::FilesBelow(dest),
              (std::vector<std::string>{"first.txt", "whole.txt"}));
    EXPECT_EQ(engine.GetErrors(), 1);
    EXPECT_TRUE(ui.messages.empty()); // damage, not a failure of the target
    EXPECT_TRUE(LeftInTemp().empty()) << LeftInTemp()[0];
}

// The legacy reader restores as the chunked one does: a blocked path fails,
// is told, counts, and keeps the records after it.
TEST_F(Legacy, BlockedOutputPathFailsAndCounts) {
    const std::string archive = scratch / "blocked.ezp";
    WriteLegacyArchive(archive, Record("x.txt", "x") + Record("y.txt", "y"));
    const std::string dest = scratch / "dest";
    fs::create_directories(dest + Native("/x.txt"));
    LegacyEngine engine(CString(archive), ModeShowMessages);
    engine.DoUnzip1(CString(dest));
    EXPECT_EQ(engine.GetErrors(), 1);
    EXPECT_EQ(ReadFile(dest + Native("/y.txt")), "y");
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Unzip file " + dest + Native("/x.txt") +
                                                   " error: a folder stands in its place (error "
                                                   "code = 5)."});
}

TEST_F(Legacy, LengthLineWithManyLeadingZerosKeepsItsValue) {
    const std::string archive = scratch / "zeros.ezp";
    WriteLegacyArchive(archive, "a.txt\n" + std::string(5000, '0') + "3\nabcb.txt\n1\nz");
    const std::string dest = scratch / "dest";
    fs::create_directories(dest);
    LegacyEngine engine(CString(archive), 0);
    engine.DoUnzip1(CString(dest));
    EXPECT_EQ(ReadFile(dest + Native("/a.txt")), "abc");
    EXPECT_EQ(ReadFile(dest + Native("/b.txt")), "z");
}

TEST_F(Legacy, DamagedArchiveIsReportedAndExtractsNothing) {
    const std::string source = scratch / "src/data.bin";
    WriteFile(source, ekzip::testing::RandomBytes(20000, 11));
    const std::string archive = scratch / "legacy.ezp";
    LegacyEngine writer(CString(archive), 0);
    writer.GetFileList().AddTail(source.c_str());
    ASSERT_EQ(writer.DoZip1(), 1);
    const std::string good = ReadFile(archive);

    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x20);
    for (const std::string& bytes : {good.substr(0, good.size() / 2), flipped}) {
        WriteFile(archive, bytes);
        const std::string dest = scratch / "dest";
        fs::create_directories(dest);
        LegacyEngine reader(CString(archive), ModeShowMessages);
        try {
            reader.DoUnzip1(CString(dest));
            ADD_FAILURE() << "a damaged archive was extracted without an error";
        } catch (CFileException* error) {
            error->Delete();
        }
        EXPECT_TRUE(FilesBelow(dest).empty());
        EXPECT_TRUE(ListOf(reader).empty());
        EXPECT_TRUE(LeftInTemp().empty()) << LeftInTemp()[0];
    }
}

// A temporary file from an earlier, interrupted run is never taken for the
// current archive's content, whether the archive is missing, damaged, or
// holds nothing (then no temporary file is written at all).
TEST_F(Legacy, StaleTemporaryFileIsNeverExtracted) {
    const std::string empty_archive = scratch / "empty.ezp";
    WriteLegacyArchive(empty_archive, "");
    const std::string damaged_archive = scratch / "damaged.ezp";
    WriteFile(damaged_archive, "EKCF garbage");

    for (const std::string& archive : {scratch / "missing.ezp", damaged_archive, empty_archive}) {
        SCOPED_TRACE(archive);
        WriteFile(temp_file, Record("stale.txt", "from an earlier run"));
        const std::string dest = scratch / "dest";
        fs::create_directories(dest);
        LegacyEngine engine(CString(archive), 0);
        try {
            engine.DoUnzip1(CString(dest));
        } catch (CFileException* error) {
            error->Delete();
        }
        EXPECT_TRUE(FilesBelow(dest).empty());
        EXPECT_TRUE(ListOf(engine).empty());
        // Not this run's: left as it was.
        EXPECT_EQ(LeftInTemp(), std::vector<std::string>{"EKZIP_TMP.TMP"});
        EXPECT_EQ(ReadFile(temp_file), Record("stale.txt", "from an earlier run"));
    }
}

// Two extractions at once, in one temporary folder, each restore their own
// archive: neither takes the other's temporary content.
TEST_F(Legacy, ExtractionsAtOnceEachRestoreTheirOwnArchive) {
    constexpr int kRuns = 4;
    for (int i = 0; i < kRuns; ++i) {
        const std::string content = ekzip::testing::RandomBytes(200000 + i, i);
        WriteLegacyArchive(scratch / ("a" + std::to_string(i) + ".ezp"),
                           Record("f" + std::to_string(i) + ".bin", content));
    }
    for (int round = 0; round < 5; ++round) {
        std::vector<std::thread> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.emplace_back([&, i] {
                const std::string dest =
                    scratch / ("d" + std::to_string(round) + std::to_string(i));
                fs::create_directories(dest);
                LegacyEngine engine(CString(scratch / ("a" + std::to_string(i) + ".ezp")), 0);
                engine.DoUnzip1(CString(dest));
            });
        for (std::thread& run : runs)
            run.join();
        for (int i = 0; i < kRuns; ++i) {
            const std::string dest = scratch / ("d" + std::to_string(round) + std::to_string(i));
            EXPECT_EQ(FilesBelow(dest), std::vector<std::string>{"f" + std::to_string(i) + ".bin"});
            EXPECT_TRUE(ReadFile(dest + Native("/f" + std::to_string(i) + ".bin")) ==
                        ekzip::testing::RandomBytes(200000 + i, i))
                << "round " << round << ", run " << i;
        }
    }
    EXPECT_TRUE(LeftInTemp().empty()) << LeftInTemp()[0];
}

} // namespace
