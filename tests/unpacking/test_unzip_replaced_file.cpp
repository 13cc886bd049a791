// What a restored file keeps of the file it replaces: its permission bits,
// whether it is written whole on a worker thread or chunk by chunk on the
// calling thread. What cannot be kept is a note, never a failed restore.

#include "platform/platform.h"
#include "platform/replacing.h"
#include "unpacking/restored_file.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
using ekzip::testing::RandomBytes;
using ekzip::testing::ReadFile;
using ekzip::testing::WriteFile;

constexpr bool kPosix = ekzip::platform::kPathSeparator == '/';
constexpr size_t kChunk = 0x100000;

class UnzipReplacedFile : public ::testing::Test {
protected:
    // An archive of a small file, written whole (on a worker thread when
    // there are several), and of one in chunks, written as it is read.
    void WriteArchive() {
        WriteFile(archive, EntryBytes("small.txt", "new small") +
                               ChunkedEntryBytes("large.bin", large, kChunk));
    }
    // Old files at both names, with these permission bits.
    void PlantOldFiles(fs::perms perms) {
        fs::create_directories(out);
        for (const char* name : {"/small.txt", "/large.bin"}) {
            WriteFile(out + Native(name), "old");
            fs::permissions(out + Native(name), perms);
        }
    }
    int Unzip(unsigned threads) {
        CekZipEngine engine(archive, ModeShowMessages);
        ekzip::SetThreadCount(engine, threads);
        int result = engine.Unzip(out);
        errors = engine.GetErrors();
        return result;
    }
    void ExpectRestored() {
        EXPECT_EQ(ReadFile(out + Native("/small.txt")), "new small");
        EXPECT_EQ(ReadFile(out + Native("/large.bin")), large);
        EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"large.bin", "small.txt"}));
    }

    ekzip::testing::ScratchDir dir;
    ekzip::testing::ScriptedUi ui;
    ekzip::testing::RecordedEvents events;
    std::string archive = dir / "in.ekz";
    std::string out = dir / "out";
    std::string large = RandomBytes(kChunk + kChunk / 2, 7);
    int errors = -1;
};

TEST_F(UnzipReplacedFile, TheOldFilesPermissionBitsAreKept) {
    if (!kPosix)
        GTEST_SKIP() << "permission bits are POSIX's";
    using fs::perms;
    // Private, shared with the group, runnable, and wider than the mask.
    const perms cases[] = {perms::owner_read | perms::owner_write,
                           perms::owner_read | perms::owner_write | perms::group_read,
                           perms::owner_all | perms::group_read | perms::group_exec |
                               perms::others_read | perms::others_exec,
                           perms::owner_read | perms::owner_write | perms::group_read |
                               perms::group_write | perms::others_read | perms::others_write};
    WriteArchive();
    for (unsigned threads : {1u, 4u}) {
        for (perms kept : cases) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", bits " +
                         std::to_string(static_cast<unsigned>(kept)));
            PlantOldFiles(kept);
            EXPECT_EQ(Unzip(threads), 1);
            EXPECT_EQ(errors, 0);
            ExpectRestored();
            for (const char* name : {"/small.txt", "/large.bin"})
                EXPECT_EQ(fs::status(out + Native(name)).permissions(), kept) << name;
        }
    }
    EXPECT_TRUE(events.events.empty());
}

TEST_F(UnzipReplacedFile, BitsThatCannotBeKeptAreANoteAndTheFileIsRestored) {
    WriteArchive();
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        PlantOldFiles(fs::perms::owner_read | fs::perms::owner_write);
        events.events.clear();
        {
            ekzip::testing::KeepFailure refused(5);
            EXPECT_EQ(Unzip(threads), 1);
        }
        EXPECT_EQ(errors, 0);
        ExpectRestored();
        EXPECT_TRUE(ui.messages.empty()); // a note, not an error
        // One note per replaced file, in archive order.
        ASSERT_EQ(events.events.size(), 2u);
        const char* names[] = {"/small.txt", "/large.bin"};
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(events.events[i].kind, Event::Kind::kNote);
            EXPECT_EQ(events.events[i].path, out + Native(names[i]));
            EXPECT_NE(events.events[i].reason.find("could not be kept"), std::string::npos)
                << events.events[i].reason;
        }
    }
}

TEST_F(UnzipReplacedFile, WhatCanBeKeptIsKeptWithoutANote) {
    WriteArchive();
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        PlantOldFiles(fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(Unzip(threads), 1);
        ExpectRestored();
    }
    EXPECT_TRUE(events.events.empty());
}

TEST_F(UnzipReplacedFile, ANewFileHasNothingToKeepAndNoNote) {
    WriteArchive();
    ekzip::testing::KeepFailure refused(5);
    EXPECT_EQ(Unzip(1), 1);
    ExpectRestored();
    EXPECT_TRUE(events.events.empty());
}

// A folder put at the name while the file was written stays as it is: the
// file fails, and nothing of it is left beside the folder.
TEST_F(UnzipReplacedFile, AFolderThatTookTheNameMeanwhileStays) {
    fs::create_directories(out);
    WriteFile(out + Native("/x.txt"), "old");
    ekzip::platform::FileError error;
    auto folder = std::make_shared<ekzip::platform::OpenFolder>(
        ekzip::platform::OpenTargetFolder(out, error));
    ekzip::unpacking::RestoredFile file;
    ASSERT_TRUE(file.Begin(folder, "x.txt", {}));
    ASSERT_TRUE(file.Write("new", 3));
    fs::remove(out + Native("/x.txt"));
    fs::create_directory(out + Native("/x.txt"));
    WriteFile(out + Native("/x.txt/inside.txt"), "kept");

    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.failure().reason, "cannot replace the file there");
    EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"x.txt/inside.txt"});
    EXPECT_EQ(ReadFile(out + Native("/x.txt/inside.txt")), "kept");
}

// One folder of many files over a tree, on several threads at once, on
// the disk and in memory: the files that stood are replaced, each keeping
// its own bits, the missing ones are made, and a folder standing at a name
// fails that file alone, the failures named in archive order. Nothing else
// is left in the folder.
TEST_F(UnzipReplacedFile, AFolderOfManyFilesIsReplacedFileByFileOnThreads) {
    using fs::perms;
    constexpr int kFiles = 300; // several hand-overs to the writers
    const std::vector<int> blocked = {10, 250};
    const auto name_of = [](int i) { return "f" + std::to_string(1000 + i) + ".txt"; };
    std::string bytes;
    for (int i = 0; i < kFiles; ++i)
        bytes += EntryBytes("d\\" + name_of(i), "new " + std::to_string(i));
    WriteFile(archive, bytes);
    const perms bits[] = {perms::owner_read | perms::owner_write,
                          perms::owner_read | perms::owner_write | perms::group_read};
    struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() {
            if (!path.empty())
                fs::remove_all(path);
        }
    } in_memory;
    std::vector<std::string> targets = {out};
    if (kPosix && fs::is_directory("/dev/shm")) {
        in_memory.path = "/dev/shm/ekzip-test-" + std::to_string(ekzip::platform::RandomPart());
        targets.push_back(in_memory.path);
    }
    for (const std::string& target : targets)
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(target + ", threads " + std::to_string(threads));
            out = target;
            fs::remove_all(out);
            fs::create_directories(out + Native("/d"));
            std::vector<std::string> expected;
            for (int i = 0; i < kFiles; ++i) {
                const std::string path = out + Native("/d/") + name_of(i);
                if (std::find(blocked.begin(), blocked.end(), i) != blocked.end()) {
                    WriteFile(path + Native("/inside.txt"), "kept");
                    expected.push_back("d/" + name_of(i) + "/inside.txt");
                    continue;
                }
                expected.push_back("d/" + name_of(i));
                if (i % 3 == 0)
                    continue; // missing: made new
                WriteFile(path, "old");
                fs::permissions(path, bits[i % 2]);
            }
            ui.messages.clear();
            CekZipEngine engine(archive, ModeShowMessages | ModeRelativePaths);
            ekzip::SetThreadCount(engine, threads);
            EXPECT_EQ(engine.Unzip(out), 0); // a file failed
            EXPECT_EQ(engine.GetErrors(), 2);
            const std::vector<std::string> messages = ui.Texts();
            // One message naming the failures, in archive order.
            ASSERT_EQ(messages.size(), 1u);
            const size_t first = messages[0].find(name_of(blocked[0]) + " error");
            const size_t second = messages[0].find(name_of(blocked[1]) + " error");
            ASSERT_NE(second, std::string::npos) << messages[0];
            EXPECT_LT(first, second) << messages[0];
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(FilesBelow(out), expected);
            for (int i = 0; i < kFiles; ++i) {
                if (std::find(blocked.begin(), blocked.end(), i) != blocked.end())
                    continue;
                const std::string path = out + Native("/d/") + name_of(i);
                EXPECT_EQ(ReadFile(path), "new " + std::to_string(i)) << i;
                if (kPosix && i % 3 != 0) {
                    EXPECT_EQ(fs::status(path).permissions(), bits[i % 2]) << i;
                }
            }
        }
}

} // namespace
