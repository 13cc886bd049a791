// A file is restored whole or not at all: a failure to create, write or
// close it leaves nothing under its name, keeps the file that stood there,
// counts in Errors and names the path and the cause. Links already in the
// target are replaced or refused, never written through.

#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "unpacking/restored_file.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/engine/pending_archive.h>
#include <ekzip/host/exports.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ekzip::Event;
using ekzip::testing::ChunkedEntryBytes;
using ekzip::testing::EntryBytes;
using ekzip::testing::FilesBelow;
using ekzip::testing::Native;
using ekzip::testing::OpenFailure;
using ekzip::testing::RandomBytes;
using ekzip::testing::ReadFile;
using ekzip::testing::WriteBudget;
using ekzip::testing::WriteFile;

constexpr bool kPosix = ekzip::platform::kPathSeparator == '/';
constexpr size_t kChunk = 0x100000;

class UnzipRestore : public ::testing::Test {
protected:
    // The output folder, opened as a restore opens it.
    std::shared_ptr<const ekzip::platform::OpenFolder> OutFolder() {
        fs::create_directories(out);
        ekzip::platform::FileError error;
        return std::make_shared<ekzip::platform::OpenFolder>(
            ekzip::platform::OpenTargetFolder(out, error));
    }
    std::string Archive(const std::string& bytes) {
        WriteFile(archive, bytes);
        return archive;
    }
    // The message for a file not restored.
    std::string Message(const std::string& path, const std::string& reason, int cause) {
        return "Unzip file " + path + " error: " + reason +
               " (error code = " + std::to_string(cause) + ").";
    }
    // Whether the one box of the run, its warning at the end, names this
    // line among the files not restored.
    bool Warned(const std::string& line) const {
        return ui.messages.size() == 1 && ui.messages[0].text.rfind("Warning:", 0) == 0 &&
               ("\n" + ui.messages[0].text + "\n").find("\n" + line + "\n") != std::string::npos;
    }
    ekzip::testing::ScratchDir dir;
    ekzip::testing::ScriptedUi ui;
    ekzip::testing::RecordedEvents events;
    std::string archive = dir / "in.ezp";
    std::string out = dir / "out";
};

TEST_F(UnzipRestore, DiskFullKeepsTheEarlierFileAndLeavesNothingPartial) {
    // 3 MB in chunks; the disk fills in the second chunk of the first file.
    const std::string big = RandomBytes(3000000, 3);
    WriteFile(out + Native("/old.bin"), "the earlier file");
    CekZipEngine engine(Archive(ChunkedEntryBytes("old.bin", big, kChunk) +
                                ChunkedEntryBytes("new.bin", big, kChunk)),
                        ModeShowMessages);
    int result = 0;
    {
        WriteBudget disk(kChunk + kChunk / 2);
        result = engine.Unzip(out);
    }

    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine.GetErrors(), 2);
    EXPECT_EQ(ReadFile(out + Native("/old.bin")), "the earlier file");
    EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"old.bin"}); // no temporary file
    const std::string full = "the disk is full";
    EXPECT_TRUE(Warned(Message(out + Native("/old.bin"), full, 13))) << ui.Texts()[0];
    EXPECT_TRUE(Warned(Message(out + Native("/new.bin"), full, 13)));
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[1].kind, Event::Kind::kFileNotRestored);
    EXPECT_EQ(events.events[1].path, out + Native("/new.bin"));
    EXPECT_EQ(events.events[1].cause, CFileException::diskFull);
}

// The last steps of a restore failing: a late write-back error at the close
// (network and quota-limited file systems report it there), or the rename
// that gives the file its name. The file is not restored and counts, a file
// that stood there stays whole and no temporary file is left.
TEST_F(UnzipRestore, AFileThatCannotBeClosedOrNamedIsNotRestored) {
    struct Case {
        const char* what;
        const char* name;
        bool rename_fails; // else the close fails
        const char* reason;
        int cause;
    };
    const Case cases[] = {
        {"close, new file", "new.txt", false, "cannot be closed", CFileException::hardIO},
        {"close, over a file", "old.txt", false, "cannot be closed", CFileException::hardIO},
        {"rename, new file", "new.txt", true, "cannot be put in its place",
         CFileException::accessDenied},
        {"rename, over a file", "old.txt", true, "cannot replace the file there",
         CFileException::accessDenied},
    };
    for (const Case& c : cases) {
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            fs::remove_all(out);
            fs::create_directories(out);
            WriteFile(out + Native("/old.txt"), "the earlier file");
            ui.messages.clear();
            events.events.clear();
            const std::string path = out + Native("/") + c.name;
            CekZipEngine engine(Archive(EntryBytes(c.name, "the new bytes")), ModeShowMessages);
            ekzip::SetThreadCount(engine, threads);
            int result = -1;
            if (c.rename_fails) {
                ekzip::testing::RenameFailure fault(path, c.cause);
                result = engine.Unzip(out);
            } else {
                ekzip::testing::CloseFailure fault(c.cause);
                result = engine.Unzip(out);
            }

            EXPECT_EQ(result, 0);
            EXPECT_EQ(engine.GetErrors(), 1);
            EXPECT_EQ(ReadFile(out + Native("/old.txt")), "the earlier file");
            EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"old.txt"}); // no temporary file
            EXPECT_TRUE(Warned(Message(path, c.reason, c.cause)))
                << ::testing::PrintToString(ui.Texts());
            ASSERT_EQ(events.events.size(), 1u);
            EXPECT_EQ(events.events[0].kind, Event::Kind::kFileNotRestored);
            EXPECT_EQ(events.events[0].path, path);
            EXPECT_EQ(events.events[0].cause, c.cause);
        }
    }
}

// What a program told to stop removes (RemovePendingArchive): the file being
// restored, made new or beside the one it replaces, and nothing else.
TEST_F(UnzipRestore, AnInterruptedRestoreLeavesNothingOfItsOwn) {
    WriteFile(out + Native("/old.txt"), "the earlier file");
    for (const char* name : {"new.txt", "old.txt"}) {
        SCOPED_TRACE(name);
        {
            ekzip::testing::StoppedRun stopped;
            ekzip::unpacking::RestoredFile file;
            ASSERT_TRUE(file.Begin(OutFolder(), name, {}));
            ASSERT_TRUE(file.Write("partial", 7));
            // A new file may have no name to remove at all (an unnamed file).
            const bool removed = ekzip::RemovePendingArchive();
            if (std::string(name) == "old.txt") {
                EXPECT_TRUE(removed);
            }
            EXPECT_FALSE(file.Commit()); // and it never takes its name
            // Nothing more is made while the program ends.
            ekzip::unpacking::RestoredFile next;
            EXPECT_FALSE(next.Begin(OutFolder(), "next.txt", {}));
            // Windows takes a file that is still open away when it closes.
            if (kPosix) {
                EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"old.txt"});
            }
        }
        EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"old.txt"});
    }
    EXPECT_EQ(ReadFile(out + Native("/old.txt")), "the earlier file");
}

// Files written side by side on worker threads: each one half-written goes,
// and none that was finished or that stood there before.
TEST_F(UnzipRestore, AnInterruptedRestoreOnThreadsLeavesNothingOfItsOwn) {
    WriteFile(out + Native("/old.txt"), "the earlier file");
    ekzip::unpacking::RestoredFile done;
    ASSERT_TRUE(done.Begin(OutFolder(), "done.txt", {}));
    ASSERT_TRUE(done.Write("whole", 5));
    ASSERT_TRUE(done.Commit());
    {
        ekzip::testing::StoppedRun stopped;
        std::vector<std::unique_ptr<ekzip::unpacking::RestoredFile>> files;
        for (const char* name : {"a.txt", "b.txt", "old.txt"}) {
            files.push_back(std::make_unique<ekzip::unpacking::RestoredFile>());
            ASSERT_TRUE(files.back()->Begin(OutFolder(), name, {}));
            ASSERT_TRUE(files.back()->Write("partial", 7));
        }
        EXPECT_TRUE(ekzip::RemovePendingArchive()); // old.txt's replacement at least
        if (kPosix) {
            EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"done.txt", "old.txt"}));
        }
    }
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"done.txt", "old.txt"}));
    EXPECT_EQ(ReadFile(out + Native("/old.txt")), "the earlier file");
    EXPECT_EQ(ReadFile(out + Native("/done.txt")), "whole");
}

// However many files are held at once (a writer per thread, up to 1024
// threads), an interruption removes every one.
TEST_F(UnzipRestore, AnInterruptionRemovesEveryHeldFile) {
    constexpr int kHeld = 300;
    std::vector<std::string> before;
    for (int file = 0; file < kHeld; ++file) {
        WriteFile(out + Native("/f" + std::to_string(file)), "old");
        before.push_back("f" + std::to_string(file));
    }
    std::sort(before.begin(), before.end());
    {
        ekzip::testing::StoppedRun stopped;
        std::vector<std::unique_ptr<ekzip::unpacking::RestoredFile>> files;
        const auto folder = OutFolder();
        for (int file = 0; file < kHeld; ++file) {
            files.push_back(std::make_unique<ekzip::unpacking::RestoredFile>());
            ASSERT_TRUE(files.back()->Begin(folder, "f" + std::to_string(file), {}));
            ASSERT_TRUE(files.back()->Write("partial", 7));
        }
        EXPECT_TRUE(ekzip::RemovePendingArchive());
        if (kPosix) {
            EXPECT_EQ(FilesBelow(out), before);
        }
    }
    EXPECT_EQ(FilesBelow(out), before);
    EXPECT_EQ(ReadFile(out + Native("/f299")), "old");
}

TEST_F(UnzipRestore, BlockedOutputPathFailsAndTheExportKeepsTheArchive) {
    fs::create_directories(out + Native("/x.txt/inside"));
    Archive(EntryBytes("x.txt", "x") + EntryBytes("y.txt", "y"));
    {
        CekZipEngine engine(archive, ModeShowMessages);
        EXPECT_EQ(engine.Unzip(out), 0);
        EXPECT_EQ(engine.GetErrors(), 1);
        EXPECT_EQ(ReadFile(out + Native("/y.txt")), "y");
        EXPECT_TRUE(Warned(Message(out + Native("/x.txt"), "a folder stands in its place", 5)));
    }
    ekzipengine_unezp_unszp(CekString(archive.c_str()), CekString(out.c_str()), 1);
    EXPECT_TRUE(fs::exists(archive));
}

// In folders the run makes, a file's name is not looked at before it is
// written; what stands there is still found and told, and the file fails.
TEST_F(UnzipRestore, AFolderTheRunMadeAtAFilesNameFailsTheFile) {
    Archive(EntryBytes("d\\x.txt\\in.txt", "in") + EntryBytes("d\\x.txt", "x") +
            EntryBytes("d\\y.txt", "y"));
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        fs::remove_all(out);
        fs::create_directories(out);
        ui.messages.clear();
        CekZipEngine engine(archive, ModeShowMessages | ModeRelativePaths);
        ekzip::SetThreadCount(engine, threads);
        EXPECT_EQ(engine.Unzip(out), 0);
        EXPECT_EQ(engine.GetErrors(), 1);
        EXPECT_EQ(ReadFile(out + Native("/d/x.txt/in.txt")), "in");
        EXPECT_EQ(ReadFile(out + Native("/d/y.txt")), "y");
        EXPECT_TRUE(Warned(Message(out + Native("/d/x.txt"), "a folder stands in its place", 5)));
    }
}

// A host is shown one box for a run, however many files fail: the warning
// names the first few and counts the rest; programs hear of every one.
TEST_F(UnzipRestore, ManyFailuresMakeOneWarningThatNamesTheFirstFew) {
    std::string bytes;
    for (int i = 0; i < 50; ++i) {
        const std::string name = "b" + std::to_string(10 + i) + ".txt";
        fs::create_directories(out + Native("/" + name + "/inside"));
        bytes += EntryBytes(name, "x");
    }
    bytes += EntryBytes("ok.txt", "fine");
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        ui.messages.clear();
        events.events.clear();
        CekZipEngine engine(Archive(bytes), ModeShowMessages);
        ekzip::SetThreadCount(engine, threads);
        EXPECT_EQ(engine.Unzip(out), 0);
        EXPECT_EQ(engine.GetErrors(), 50);
        EXPECT_EQ(events.Count(Event::Kind::kFileNotRestored), 50u);
        const std::string blocked = "a folder stands in its place";
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(
                Warned(Message(out + Native("/b" + std::to_string(10 + i) + ".txt"), blocked, 5)));
        EXPECT_FALSE(Warned(Message(out + Native("/b15.txt"), blocked, 5)));
        EXPECT_TRUE(Warned("... and 45 more files not restored."));
        EXPECT_EQ(ReadFile(out + Native("/ok.txt")), "fine");
    }
}

TEST_F(UnzipRestore, ReadOnlyFolderFails) {
    fs::create_directories(out + Native("/locked"));
    fs::permissions(out + Native("/locked"), fs::perms::owner_read | fs::perms::owner_exec);
    if (std::ofstream(out + Native("/locked/probe")).is_open()) {
        fs::remove(out + Native("/locked/probe"));
        GTEST_SKIP() << "the folder stays writable for this user";
    }
    CekZipEngine engine(Archive(EntryBytes("locked\\x.txt", "x") + EntryBytes("y.txt", "y")),
                        ModeShowMessages | ModeRelativePaths);
    int result = engine.Unzip(out);
    fs::permissions(out + Native("/locked"), fs::perms::owner_all);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine.GetErrors(), 1);
    EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"y.txt"});
    EXPECT_TRUE(Warned(Message(out + Native("/locked/x.txt"), "cannot be created", 5)));
}

TEST_F(UnzipRestore, ReadOnlyFileIsNotReplaced) {
    const std::string kept = out + Native("/kept.txt");
    WriteFile(kept, "protected");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (ekzip::platform::CanWriteFile(kept)) {
        fs::permissions(kept, fs::perms::owner_all);
        GTEST_SKIP() << "the file stays writable for this user";
    }
    CekZipEngine engine(Archive(EntryBytes("kept.txt", "new")), ModeShowMessages);
    int result = engine.Unzip(out);
    fs::permissions(kept, fs::perms::owner_all);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(kept), "protected");
    EXPECT_TRUE(Warned(Message(kept, "the file there is read-only", 5)));
}

TEST_F(UnzipRestore, AnArchiveThatCannotBeOpenedFailsAndIsKept) {
    Archive(EntryBytes("x.txt", "x"));
    CekZipEngine engine(archive, ModeShowMessages);
    int result = 0;
    {
        OpenFailure held(archive, CFileException::sharingViolation); // held by another program
        result = engine.Unzip(out);
        ekzipengine_unezp_unszp(CekString(archive.c_str()), CekString(out.c_str()), 1);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine.GetErrors(), 1);
    EXPECT_TRUE(fs::exists(archive));
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events[0].kind, Event::Kind::kArchiveDamaged);
}

TEST_F(UnzipRestore, TheArchiveBeingReadIsNeverWritten) {
    // The archive lies in the target and an entry bears its name.
    archive = out + Native("/in.ezp");
    const std::string bytes = EntryBytes("in.ezp", "not the archive") + EntryBytes("y.txt", "y");
    Archive(bytes);
    CekZipEngine engine(archive, 0);
    EXPECT_EQ(engine.Unzip(out), 0);
    EXPECT_EQ(ReadFile(archive), bytes);
    EXPECT_EQ(ReadFile(out + Native("/y.txt")), "y");
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].reason, "it is the archive being read");
}

// Wherever the system lets a test make a link (a reparse point on Windows).
TEST_F(UnzipRestore, FileLinkIsReplacedNotWrittenThrough) {
    ekzip::testing::ScratchDir outside;
    WriteFile(outside / "victim", "victim");
    fs::create_directories(out);
    if (!ekzip::platform::MakeFileLinkForTesting(outside / "victim", out + Native("/x.txt")))
        GTEST_SKIP() << "the system makes no links here";
    CekZipEngine engine(Archive(EntryBytes("x.txt", "new x")), 0);
    EXPECT_EQ(engine.Unzip(out), 1);
    EXPECT_EQ(ReadFile(outside / "victim"), "victim");
    EXPECT_FALSE(fs::is_symlink(out + Native("/x.txt")));
    EXPECT_EQ(ReadFile(out + Native("/x.txt")), "new x");
}

TEST_F(UnzipRestore, LinksInTheTargetAreReplacedOrRefusedNeverFollowed) {
    if (!kPosix)
        GTEST_SKIP() << "links are a POSIX fixture";
    ekzip::testing::ScratchDir outside;
    WriteFile(outside / "victim", "victim");
    WriteFile(outside / "hard.txt", "shared");
    fs::create_directories(out);
    fs::create_symlink(outside / "victim", out + "/x.txt");
    fs::create_symlink(outside / "gone", out + "/dangling.txt");
    fs::create_directory_symlink(outside.path(), out + "/sub");
    fs::create_hard_link(outside / "hard.txt", out + "/hard.txt");
    CekZipEngine engine(Archive(EntryBytes("x.txt", "new x") + EntryBytes("dangling.txt", "new d") +
                                EntryBytes("hard.txt", "new h") +
                                EntryBytes("sub\\evil.txt", "evil") +
                                EntryBytes("sub\\deeper\\evil.txt", "evil")),
                        ModeShowMessages | ModeRelativePaths);
    EXPECT_EQ(engine.Unzip(out), 0);
    EXPECT_EQ(engine.GetErrors(), 2); // the two entries below the folder link

    EXPECT_EQ(FilesBelow(outside.path()), (std::vector<std::string>{"hard.txt", "victim"}));
    EXPECT_EQ(ReadFile(outside / "victim"), "victim");
    EXPECT_EQ(ReadFile(outside / "hard.txt"), "shared");
    for (const char* name : {"/x.txt", "/dangling.txt", "/hard.txt"})
        EXPECT_FALSE(fs::is_symlink(out + name)) << name;
    EXPECT_EQ(ReadFile(out + "/x.txt"), "new x");
    EXPECT_EQ(ReadFile(out + "/dangling.txt"), "new d");
    EXPECT_EQ(ReadFile(out + "/hard.txt"), "new h");
    EXPECT_TRUE(Warned(Message(out + "/sub/evil.txt", "a link stands among its folders", 5)));
}

} // namespace
