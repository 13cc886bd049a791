// Zip and its writer: the way cleared before writing, the entries written
// for each file, and the files passed over. Every archive is read back with
// plain zlib (support/raw_archive.h), not with the engine's reader.

#include "host/test_counters.h"
#include "packing/archive_writer.h"
#include "platform/platform.h"
#include "tests/support/raw_archive.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/zip_run.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/framework/cfile.h>
#include <ekzip/host/hard_close.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace ekzip::testing;

namespace {

// No mode bits: no messages, no overwrite question, and entries named by the bare file name.
constexpr int kSilent = 0;

using ekzip::testing::CurrentFolder;

std::vector<std::string> Names(const std::vector<RawEntry>& entries) {
    std::vector<std::string> names;
    for (const RawEntry& entry : entries)
        names.push_back(entry.name);
    return names;
}

// All entries' inflated bytes, joined in archive order.
std::string JoinedData(const std::vector<RawEntry>& entries) {
    // The check is an EXPECT because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one. A damaged entry is reported by name and the joining
    // goes on.
    std::string data;
    for (const RawEntry& entry : entries) {
        EXPECT_TRUE(entry.inflated_ok) << entry.name;
        data += entry.data;
    }
    return data;
}

} // namespace

// The header is three lines: name, length and compressed length. An empty file has a compressed
// length of 0 too, so not even an empty deflate stream follows.
TEST(Zip, EmptyFileIsItsHeaderAlone) {
    ScratchDir dir;
    WriteFile(dir / "e.txt", "");
    ASSERT_EQ(ZipPaths(dir / "out.ezp", kSilent, {dir / "e.txt"}), 1);
    EXPECT_EQ(ReadFile(dir / "out.ezp"), std::string("e.txt\n0\n0\n"));
}

TEST(Zip, FilesAreStoredAsPlainEntriesOrChunks) {
    struct Case {
        size_t size;
        std::vector<std::string> names;
        std::vector<uint32_t> lengths;
    };
    // 1048576 bytes is the longest file kept as one plain entry. One byte more gives two entries,
    // and the second holds that single byte.
    const Case cases[] = {
        // Incompressible and short: its stream outgrows the output area.
        {100, {"f.bin"}, {100}},
        {1048576, {"f.bin"}, {1048576}},
        {1048577, {"f.bin##0##", "f.bin##1##"}, {1048576, 1}},
        {2 * 1048576 + 5, {"f.bin##0##", "f.bin##1##", "f.bin##2##"}, {1048576, 1048576, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ScratchDir dir;
        std::string content = RandomBytes(c.size, static_cast<unsigned>(c.size));
        WriteFile(dir / "f.bin", content);
        ASSERT_EQ(ZipPaths(dir / "out.ezp", kSilent, {dir / "f.bin"}), 1);
        std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
        EXPECT_EQ(Names(entries), c.names);
        ASSERT_EQ(entries.size(), c.lengths.size());
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].length, c.lengths[i]);
        EXPECT_EQ(JoinedData(entries), content);
    }
}

TEST(Zip, IncompressiblePiecesAreStoredWhateverTheBlockSize) {
    // 100 and then 150 bytes: blocks of 100 and 200 input bytes, whose output
    // areas (108 and 208 bytes) are too small for the first file's stream.
    ScratchDir dir;
    std::string first = RandomBytes(100, 7), second = RandomBytes(150, 8);
    WriteFile(dir / "a.bin", first);
    WriteFile(dir / "b.bin", second);
    ASSERT_EQ(ZipPaths(dir / "out.ezp", kSilent, {dir / "a.bin", dir / "b.bin"}), 1);
    std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
    ASSERT_EQ(Names(entries), (std::vector<std::string>{"a.bin", "b.bin"}));
    // A stream longer than 108 bytes shows that the first file really overran its output area, so
    // the test does not pass merely because the stream happened to fit.
    EXPECT_GT(entries[0].compressed_length, 108u);
    EXPECT_EQ(entries[0].data, first);
    EXPECT_EQ(entries[1].data, second);
}

TEST(Zip, EntryNamesFollowTheMode) {
    ScratchDir dir;
    WriteFile(dir / "a/x.txt", "x");
    WriteFile(dir / "y.txt", "y");
    WriteFile(dir / "rel.txt", "r");

    // The whole path less its drive, in backslashes, less leading backslashes.
    std::string full = dir / "a/x.txt";
    // With drives, C:\t\a\x.txt first loses its C: and later its leading backslash, giving
    // t\a\x.txt. Without them, /t/a/x.txt ends as the same name.
    if (ekzip::platform::kHasDrives && full.size() > 1 && full[1] == ':')
        full.erase(0, 2);
    for (char& ch : full)
        if (ch == '/' || ch == '\\')
            ch = '\\';
    full.erase(0, full.find_first_not_of('\\'));

    struct Case {
        int mode;
        std::vector<std::string> paths;
        std::vector<std::string> names;
    };
    // With relative paths, a/x.txt and y.txt share the scratch folder, which is cut from both
    // names. Once rel.txt leaves nothing in common, the other file keeps its whole path.
    const Case cases[] = {
        {kSilent, {dir / "a/x.txt", dir / "y.txt"}, {"x.txt", "y.txt"}},
        {ModeRelativePaths, {dir / "a/x.txt", dir / "y.txt"}, {"a\\x.txt", "y.txt"}},
        // A first entry without a folder leaves no common folder.
        {ModeRelativePaths, {"rel.txt", dir / "a/x.txt"}, {"rel.txt", full}},
    };
    // The bare rel.txt can be opened only while the scratch folder is the current one.
    CurrentFolder in_dir(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.back());
        ASSERT_EQ(ZipPaths(dir / "out.ezp", c.mode, c.paths), 1);
        EXPECT_EQ(Names(ReadRawArchiveFile(dir / "out.ezp")), c.names);
    }
}

// Two listed files whose entry names restore to one file: the first is
// stored, the other left out and named beside it; with relative paths each
// name is its own.
TEST(Zip, FileUnderTheEntryNameOfAnEarlierFileIsLeftOut) {
    ScratchDir dir;
    ScriptedUi ui;
    RecordedEvents events;
    // The first two share a name exactly, and the last differs from them only in case, so whether
    // it collides depends on the platform.
    const std::vector<std::string> paths = {dir / "a/f.txt", dir / "b/f.txt", dir / "c/g.txt",
                                            dir / "d/F.TXT"};
    // Each file holds its own path, so the stored data tells which of the files with one name was
    // kept.
    for (const std::string& path : paths)
        WriteFile(path, path);
    const bool case_sensitive = ekzip::platform::kCaseSensitivePaths;
    // The file named as stored before is paths[0] for both collisions: b/f.txt and d/F.TXT each
    // clash with a/f.txt, not with one another.
    auto message = [&](size_t later, const char* name) {
        return "Zip file " + paths[later] + " error: its entry name " + name +
               " restores to the same file as " + paths[0] + ", stored before it.";
    };
    ASSERT_EQ(ZipPaths(dir / "out.ezp", ModeShowMessages, paths), 1);
    const std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
    // Where case matters, F.TXT is a third entry and there is one message. Elsewhere two entries
    // remain and there are two messages.
    std::vector<std::string> names = {"f.txt", "g.txt"};
    if (case_sensitive)
        names.push_back("F.TXT");
    EXPECT_EQ(Names(entries), names);
    EXPECT_EQ(entries[0].data, paths[0]);
    std::vector<std::string> texts = {message(1, "f.txt")};
    if (!case_sensitive)
        texts.push_back(message(3, "F.TXT"));
    EXPECT_EQ(ui.Texts(), texts);
    // One event is raised for each message. The event carries the path and the bare reason, from
    // which the message text can be put together again.
    ASSERT_EQ(events.Count(ekzip::Event::Kind::kFileLeftOut), texts.size());
    EXPECT_EQ(events.events[0].path, paths[1]);
    EXPECT_EQ("Zip file " + events.events[0].path + " error: " + events.events[0].reason + ".",
              texts[0]);

    // Now the names are a\f.txt, b\f.txt, c\g.txt and d\F.TXT, which differ even when case is
    // ignored.
    ASSERT_EQ(ZipPaths(dir / "rel.ezp", ModeRelativePaths, paths), 1);
    EXPECT_EQ(ReadRawArchiveFile(dir / "rel.ezp").size(), 4u);
}

namespace {

// The using-declarations make CommonPath accessible to the test and take over the engine's
// constructors.
class CommonPathProbe : public CekZipEngine {
public:
    using CekZipEngine::CekZipEngine;
    using CekZipEngine::CommonPath;
};

} // namespace

TEST(Zip, CommonPathIsWorkedOutOnlyForRelativePaths) {
    ScratchDir dir;
    WriteFile(dir / "a/x.txt", "x");
    WriteFile(dir / "b/y.txt", "y");
    struct Case {
        int mode;
        std::string common_after;
        std::vector<std::string> names;
    };
    // The value set beforehand tells the cases apart: it must still be there after a run without
    // relative paths, so Zip neither works the path out nor clears it, and it must be replaced by
    // the shared folder otherwise.
    const Case cases[] = {
        {kSilent, "stale", {"x.txt", "y.txt"}},
        {ModeRelativePaths, dir.path(), {"a\\x.txt", "b\\y.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CommonPathProbe engine(CString(dir / "out.ezp"), c.mode);
        engine.CommonPath = "stale";
        // The paths go straight into this engine's list because CommonPath has to be read from the
        // same object after Zip has run.
        engine.GetFileList().AddTail((dir / "a/x.txt").c_str());
        engine.GetFileList().AddTail((dir / "b/y.txt").c_str());
        ASSERT_EQ(engine.Zip(), 1);
        EXPECT_EQ(engine.CommonPath.str(), c.common_after);
        EXPECT_EQ(Names(ReadRawArchiveFile(dir / "out.ezp")), c.names);
    }
}

TEST(Zip, OverwriteQuestionDependsOnAskOverwriteAlone) {
    struct Case {
        int mode;
        int answer;
        bool asked;
        bool kept;
    };
    // In the last case the IDNO is an answer nobody asks for: showing messages does not bring up
    // the question, and the old archive is replaced.
    const Case cases[] = {
        {ModeAskOverwrite, IDNO, true, true},
        {ModeAskOverwrite | ModeShowMessages, IDYES, true, false},
        {ModeShowMessages, IDNO, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.answer);
        ScratchDir dir;
        ScriptedUi ui;
        ui.answers = {c.answer};
        const std::string archive = dir / "out.ezp";
        WriteFile(archive, "old archive bytes");
        WriteFile(dir / "n.txt", "new");
        // The counter keeps running from test to test, so only its growth during this run is
        // compared.
        unsigned long long closes = ekzip::HardCloseCountForTesting();

        // Declining to overwrite is not a failure: Zip returns 1 whether the old archive is kept
        // or replaced.
        ASSERT_EQ(ZipPaths(archive, c.mode, {dir / "n.txt"}), 1);

        if (c.asked) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text,
                      "The zip file " + archive + " already exists. Do you want to overwrite it?");
            EXPECT_EQ(ui.messages[0].type, static_cast<UINT>(MB_YESNO));
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
        if (c.kept) {
            EXPECT_EQ(ReadFile(archive), "old archive bytes");
            EXPECT_EQ(ekzip::HardCloseCountForTesting() - closes, 1u); // Zip's own, no writer
        } else {
            EXPECT_EQ(Names(ReadRawArchiveFile(archive)), std::vector<std::string>{"n.txt"});
            EXPECT_EQ(ekzip::HardCloseCountForTesting() - closes, 2u); // Zip's and the writer's
        }
    }
}

// The existing archive is cut to length 0 rather than kept or removed, and nothing is reported
// even with messages on. Where no archive exists, an empty list does not create one.
TEST(Zip, EmptyListEmptiesAnExistingArchive) {
    ScratchDir dir;
    ScriptedUi ui;
    WriteFile(dir / "out.ezp", "old archive bytes");
    EXPECT_EQ(ZipPaths(dir / "out.ezp", ModeShowMessages, {}), 1);
    EXPECT_TRUE(FileExists(dir / "out.ezp"));
    EXPECT_EQ(fs::file_size(dir / "out.ezp"), 0u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(Zip, MissingParentFolderIsCreated) {
    ScratchDir dir;
    WriteFile(dir / "a.txt", "a");
    const std::string empty_run = dir / "new1/new2/out.ezp";
    // The missing folders, both levels of them, are made even though the list is empty and no
    // archive follows.
    EXPECT_EQ(ZipPaths(empty_run, kSilent, {}), 1);
    EXPECT_TRUE(fs::is_directory(dir / "new1/new2"));
    EXPECT_FALSE(fs::exists(empty_run)); // an empty list creates no archive

    const std::string full_run = dir / "new3/new4/out.ezp";
    EXPECT_EQ(ZipPaths(full_run, kSilent, {dir / "a.txt"}), 1);
    EXPECT_EQ(Names(ReadRawArchiveFile(full_run)), std::vector<std::string>{"a.txt"});
}

TEST(Zip, DatabaseFilesArePassedOverByTheLastDotOfTheWholePath) {
    ScratchDir dir;
    ScriptedUi ui;
    struct Case {
        std::string path; // relative to dir
        bool stored;
    };
    // What follows the last dot of the whole path is compared, ignoring case. For sub.ldf/data
    // that is ldf/data, which is no match, so the file is stored; a.mdf.txt gives txt and b.mdfx
    // gives mdfx. A path without a dot is compared whole, so mdf and LDF are passed over.
    const Case cases[] = {
        {"data.MDF", false},    {"log.ldf", false},
        {"x.Mdf", false},       {"mdf", false}, // no dot at all: the whole path is compared
        {"a.mdf.txt", true},    {"b.mdfx", true},
        {"sub.ldf/data", true}, {"LDF", false},
    };
    std::vector<std::string> paths;
    std::vector<std::string> stored;
    for (const Case& c : cases) {
        WriteFile(dir / c.path, c.path);
        // Relative paths, so that "mdf" has no dot anywhere.
        paths.push_back(Native(c.path));
        // Without relative paths an entry has the bare file name, so sub.ldf/data is expected as
        // data.
        if (c.stored)
            stored.push_back(fs::path(Native(c.path)).filename().string());
    }
    CurrentFolder in_dir(dir.path());
    ASSERT_EQ(ZipPaths(dir / "out.ezp", ModeShowMessages, paths), 1);
    EXPECT_EQ(Names(ReadRawArchiveFile(dir / "out.ezp")), stored);
    // Passing over a database file is silent, even with messages on.
    EXPECT_TRUE(ui.messages.empty());

    // Nothing left to store: an archive of length 0.
    ASSERT_EQ(ZipPaths(dir / "db.ezp", ModeShowMessages, {"data.MDF", "log.ldf"}), 1);
    // A list whose files are all passed over still creates the archive, unlike an empty list,
    // which creates none.
    EXPECT_TRUE(FileExists(dir / "db.ezp"));
    EXPECT_EQ(fs::file_size(dir / "db.ezp"), 0u);
}

TEST(Zip, UnopenableFileIsReportedWithItsCauseAndLeftOut) {
    for (int mode : {static_cast<int>(ModeShowMessages), kSilent}) {
        SCOPED_TRACE(mode);
        ScratchDir dir;
        ScriptedUi ui;
        WriteFile(dir / "ok.txt", "ok");
        const std::string missing = dir / "missing.txt";
        // The missing file comes first in the list, so this also shows that the run goes on after
        // it. Zip still returns 1; only the message tells that a file was left out.
        ASSERT_EQ(ZipPaths(dir / "out.ezp", mode, {missing, dir / "ok.txt"}), 1);
        EXPECT_EQ(Names(ReadRawArchiveFile(dir / "out.ezp")), std::vector<std::string>{"ok.txt"});
        if (mode & ModeShowMessages) {
            ASSERT_EQ(ui.Texts(),
                      std::vector<std::string>{"Zip file " + missing + " error: error code = 2"});
            EXPECT_EQ(ui.messages[0].type, static_cast<UINT>(MB_OK));
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
    }
}

TEST(Zip, ArchiveThatCannotBeCreatedThrowsFileException) {
    ScratchDir dir;
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "plain", "a file, not a folder");
    fs::create_directory(dir / "folder.ezp");
    // Creation fails in two ways: the first path is itself a folder, and the second needs a folder
    // where a plain file stands.
    for (const std::string& archive : {dir / "folder.ezp", dir / "plain/out.ezp"}) {
        SCOPED_TRACE(archive);
        CekZipEngine engine(CString(archive), ModeShowMessages);
        engine.GetFileList().AddTail((dir / "a.txt").c_str());
        try {
            engine.Zip();
            ADD_FAILURE() << "no exception";
        } catch (CFileException* error) {
            // The exception arrives as a pointer in the MFC manner, so the handler owns it and
            // must call Delete, or it leaks.
            EXPECT_NE(error->m_cause, CFileException::none);
            error->Delete();
        }
    }
}

// Records the progress reports and the current path of each.
class ProgressUi : public ScriptedUi {
public:
    // Forwarding to the base keeps its progress list filled, so paths[i] and progress[i] describe
    // the same report.
    void ReportProgress(const ekzip::Progress& report) override {
        paths.push_back(report.current_path);
        ScriptedUi::ReportProgress(report);
    }
    std::vector<std::string> paths;
};

TEST(Zip, ProgressIsReportedAfterEachPieceAndAtTheEnd) {
    ScratchDir dir;
    ProgressUi ui;
    WriteFile(dir / "big.bin", std::string(1048577, 'b'));
    WriteFile(dir / "small.txt", "12345");
    const std::vector<std::string> paths = {dir / "big.bin", dir / "missing.txt",
                                            dir / "small.txt"};
    ASSERT_EQ(ZipPaths(dir / "out.ezp", kSilent, paths), 1);

    ASSERT_EQ(ui.progress.size(), 4u); // two pieces, one piece, the end
    // big.bin gives pieces of 1048576 and 1 bytes and small.txt adds 5, which makes 1048582. The
    // missing file adds no bytes and has no report of its own. The last report repeats the byte
    // count and differs by its finished flag.
    const uint64_t done[] = {1048576, 1048577, 1048582, 1048582};
    for (size_t i = 0; i < ui.progress.size(); ++i) {
        EXPECT_EQ(ui.progress[i].work, ekzip::Progress::Work::kPacking);
        EXPECT_EQ(ui.progress[i].files_total, 3u);
        EXPECT_EQ(ui.progress[i].bytes_total, 1048582u);
        EXPECT_EQ(ui.progress[i].bytes_done, done[i]);
        EXPECT_EQ(ui.progress[i].finished, i == 3);
    }
    EXPECT_EQ(ui.paths[0], paths[0]);
    EXPECT_EQ(ui.paths[2], paths[2]);
    // The report for small.txt's piece comes before small.txt itself is counted: the 2 are big.bin
    // and the missing file, and the closing report brings the count to 3.
    EXPECT_EQ(ui.progress[2].files_done, 2u); // the missing file counts as done
    EXPECT_EQ(ui.progress[3].files_done, 3u);
}

TEST(Zip, WithoutProgressWantedTheFilesAreNotMeasuredFirst) {
    ScratchDir dir;
    ProgressUi ui;
    WriteFile(dir / "a.txt", "12345");
    // The switch is global, so it is turned back on before the first ASSERT. A failure there
    // leaves the test at once and would otherwise keep progress off for the tests that follow.
    ekzip::SetProgressWanted(false);
    int written = ZipPaths(dir / "out.ezp", kSilent, {dir / "a.txt"});
    ekzip::SetProgressWanted(true);
    ASSERT_EQ(written, 1);
    ASSERT_FALSE(ui.progress.empty());
    // The total stays 0 because nothing was measured, while the bytes done still count what was
    // read.
    EXPECT_EQ(ui.progress.back().bytes_total, 0u); // no pass over the files to learn it
    EXPECT_EQ(ui.progress.back().bytes_done, 5u);
}

namespace {

// A source whose length, taken at opening, differs from what it yields.
class ScriptedSource : public CFile {
public:
    ScriptedSource(uint64_t length, std::string bytes)
        : length_(length), bytes_(std::move(bytes)) {}
    UINT Read(void* buffer, UINT count) override {
        // Gives at most what is left, and 0 once the bytes have run out. at_ never passes the
        // size, so the subtraction cannot wrap.
        size_t n = std::min<size_t>(count, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<UINT>(n);
    }
    // Independent of the bytes held, which lets a case play a file that shrank or grew after it
    // was opened.
    ULONGLONG GetLength() const override { return length_; }

private:
    uint64_t length_;
    std::string bytes_;
    size_t at_ = 0;
};

} // namespace

TEST(ArchiveWriter, StoresWhatAChangingFileYieldsAndNoMore) {
    constexpr uint64_t MiB = 1048576;
    struct Case {
        uint64_t length; // at opening
        size_t yields;
        std::vector<std::string> names;
        std::vector<uint32_t> lengths;
    };
    // The length at opening decides the form of the names and is the upper limit; what the source
    // yields decides how much is stored. A file opened at 2 MiB that yields 1 MiB is therefore a
    // lone ##0##, not a plain entry, and no empty ##1## follows. One opened at MiB + 1 that yields
    // 99 bytes more gets a second piece of just 1 byte.
    const Case cases[] = {
        {1000, 600, {"s.bin"}, {600}},   // shrank: still one plain entry
        {1000, 0, {"s.bin"}, {0}},       // shrank to nothing: an empty file
        {1000, 1500, {"s.bin"}, {1000}}, // grew: stored as it was at opening
        {3 * MiB, MiB + MiB / 2, {"s.bin##0##", "s.bin##1##"}, {MiB, MiB / 2}},
        {2 * MiB, MiB, {"s.bin##0##"}, {MiB}}, // ends on a piece boundary
        {MiB + 1, MiB + 100, {"s.bin##0##", "s.bin##1##"}, {MiB, 1}},
    };
    // The entries and their order must be the same whether one thread or four do the work.
    for (unsigned threads : {1u, 4u})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.length * 10000 + c.yields);
            SCOPED_TRACE(threads);
            std::string content = RandomBytes(c.yields, 3);
            ScriptedSource source(c.length, content);
            CMemFile archive;
            ekzip::packing::ArchiveWriter writer(archive, 1, c.length, threads, false, false,
                                                 [] { return CString(); });
            ASSERT_EQ(writer.StoreFile(source, "s.bin", "s.bin"),
                      ekzip::packing::ArchiveWriter::Stored::kStored);
            // Finish has to come before the archive's bytes are taken, as the entries are complete
            // only after it.
            ASSERT_EQ(writer.Finish(), ekzip::packing::ArchiveWriter::Stored::kStored);

            // The length is read first because Detach takes the buffer away from the file. From
            // then on the test owns the memory, so it copies the bytes and frees them.
            size_t size = static_cast<size_t>(archive.GetLength());
            BYTE* bytes = archive.Detach();
            std::string stored(reinterpret_cast<const char*>(bytes), size);
            std::free(bytes);
            std::vector<RawEntry> entries = ReadRawArchive(stored);
            EXPECT_EQ(Names(entries), c.names);
            ASSERT_EQ(entries.size(), c.lengths.size());
            for (size_t i = 0; i < entries.size(); ++i)
                EXPECT_EQ(entries[i].length, c.lengths[i]);
            // substr stops at the shorter of the two: 600 bytes for 1000 opened and 600 yielded,
            // 1000 for 1000 opened and 1500 yielded.
            EXPECT_EQ(JoinedData(entries), content.substr(0, static_cast<size_t>(c.length)));
        }
}

namespace {

// Cuts the file being packed to a new length once its first piece is in.
class TruncatingUi : public ScriptedUi {
public:
    TruncatingUi(std::string path, uint64_t new_length)
        : path_(std::move(path)), new_length_(new_length) {}
    void ReportProgress(const ekzip::Progress& report) override {
        // Reports come after a piece is stored, so the first one that names this file falls
        // between its first and second pieces. tried_ keeps later reports from cutting the file
        // again.
        if (!tried_ && report.current_path == path_) {
            tried_ = true;
            std::error_code error;
            // The overload with an error code is used so that a refusal does not throw through the
            // running engine; it only leaves truncated_ false.
            fs::resize_file(path_, new_length_, error);
            truncated_ = !error;
        }
        ScriptedUi::ReportProgress(report);
    }
    bool truncated() const { return truncated_; }

private:
    std::string path_;
    uint64_t new_length_;
    bool tried_ = false;
    bool truncated_ = false;
};

} // namespace

TEST(Zip, FileThatShrinksWhileReadIsStoredAsWhatItYielded) {
    ScratchDir dir;
    const std::string path = dir / "s.bin";
    std::string content = RandomBytes(2 * 1048576 + 512, 11);
    WriteFile(path, content);
    // The file starts with two full pieces and 512 bytes. The cut leaves one full piece and 300
    // bytes, so the second piece comes up short and no third is written.
    TruncatingUi ui(path, 1048576 + 300);
    ASSERT_EQ(ZipPaths(dir / "out.ezp", kSilent, {path}), 1);
    // If the cut was refused, the whole file was packed and the expectations below do not apply.
    // The check has to follow the run, since the cut is tried during it.
    if (!ui.truncated())
        GTEST_SKIP() << "the system does not let another opener cut a file held exclusively";

    std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"s.bin##0##", "s.bin##1##"}));
    EXPECT_EQ(JoinedData(entries), content.substr(0, 1048576 + 300));
}
