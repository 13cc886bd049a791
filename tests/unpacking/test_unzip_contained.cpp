// A restore stays inside its target and removes nothing but its own: a
// folder swapped for a link while it runs sends nothing outside, a file that
// another run put in place meanwhile stays, and an interruption removes the
// temporary files of every run going on, and nothing else.

#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "unpacking/restored_file.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/engine/pending_archive.h>
#include <ekzip/framework/events.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ekzip::Event;
using ekzip::testing::ChunkedEntryBytes;
using ekzip::testing::EntryBytes;
using ekzip::testing::FilesBelow;
using ekzip::testing::Native;
using ekzip::testing::RandomBytes;
using ekzip::testing::RawEntryBytes;
using ekzip::testing::ReadFile;
using ekzip::testing::ScratchDir;
using ekzip::testing::WriteFile;

constexpr int kFolders = 24;
constexpr int kFilesPerFolder = 8;

// A user interface whose progress reports run a test's own step.
class ProgressHook : public ekzip::testing::ScriptedUi {
public:
    std::function<void(const ekzip::Progress&)> on_progress;
    void ReportProgress(const ekzip::Progress& progress) override {
        if (on_progress)
            on_progress(progress);
    }
};

bool HasTemporaryFile(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (file.find(ekzip::platform::kReplacementSuffix) != std::string::npos)
            return true;
    return false;
}

std::string FolderName(int folder) {
    return "d" + std::to_string(folder);
}

// Files in folders d0..dN and in a folder below each.
std::string ManyFoldersArchive() {
    std::string bytes;
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file)
            bytes += EntryBytes(FolderName(folder) + (file % 2 ? "\\sub\\f" : "\\f") +
                                    std::to_string(file) + ".txt",
                                "file " + std::to_string(file));
    return bytes;
}

// Beside each folder of the target stands a link to a folder outside, and
// a thread swaps the two as fast as it can while the archive is restored.
TEST(UnzipContained, FoldersSwappedForLinksSendNothingOutside) {
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ScratchDir dir;
        const std::string archive = dir / "in.ezp";
        const std::string target = dir / "target";
        const std::string outside = dir / "outside";
        WriteFile(archive, ManyFoldersArchive());
        for (int folder = 0; folder < kFolders; ++folder) {
            fs::create_directories(target + Native("/" + FolderName(folder) + "/sub"));
            fs::create_directories(outside + Native("/" + FolderName(folder) + "/sub"));
            std::error_code error;
            fs::create_directory_symlink(outside + Native("/" + FolderName(folder)),
                                         target + Native("/link" + std::to_string(folder)), error);
            if (error)
                GTEST_SKIP() << "the system makes no folder links here";
        }

        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        std::thread swapper([&] {
            while (!stop.load())
                for (int folder = 0; folder < kFolders; ++folder)
                    if (ekzip::platform::ExchangePathsForTesting(
                            target + Native("/" + FolderName(folder)),
                            target + Native("/link" + std::to_string(folder))))
                        ++swaps;
        });
        ekzip::testing::RecordedEvents events;
        CekZipEngine engine(CString(archive), ModeRelativePaths);
        ekzip::SetThreadCount(engine, threads);
        engine.Unzip(CString(target));
        stop.store(true);
        swapper.join();

        EXPECT_EQ(FilesBelow(outside), std::vector<std::string>{});
        // Every entry is restored inside, wherever its folder went, or failed
        // and was named. A file named while its folder stood swapped away
        // fails, though it may lie inside, under the folder's other name or
        // back at its own once swapped back.
        const std::vector<std::string> inside = FilesBelow(target);
        EXPECT_FALSE(HasTemporaryFile(inside));
        EXPECT_GE(static_cast<int>(inside.size()) + engine.GetErrors(), kFolders * kFilesPerFolder);
        EXPECT_LE(static_cast<int>(inside.size()), kFolders * kFilesPerFolder);
        EXPECT_EQ(static_cast<int>(events.Count(Event::Kind::kFileNotRestored)),
                  engine.GetErrors());
        if (ekzip::platform::kPathSeparator == '/') {
            EXPECT_GT(swaps.load(), 0);
        }
    }
}

// A folder of the target moved outside in the middle of a run, and, in the
// second case, a link to its new place put where it stood. On POSIX the run
// still holds the folder by handle, so it looks for it at its place before
// and after naming files in it; on Windows files are made by path below
// folders held open without sharing deletion, so that the move is refused
// or, where the system lets it go all the same (Wine), the later entries
// fail. Either way no file lands outside unreported: each one found there
// that was not there at the move is reported not restored, and every entry
// is restored inside, reported, or was moved out with its folder. The
// folder is also looked for a name at a time, as where the system cannot
// resolve a path beneath a folder in one call.
TEST(UnzipContained, AFolderMovedOutsideTakesNoLaterFiles) {
    struct Case {
        bool link_in_its_place;
        unsigned threads;
        bool name_by_name;
    };
    const Case cases[] = {{false, 1, false}, {false, 4, false}, {true, 1, false},
                          {true, 4, false},  {false, 1, true},  {true, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link_in_its_place ? "a link in its place, " : "") +
                     std::to_string(c.threads) + " threads" +
                     (c.name_by_name ? ", name by name" : ""));
        ekzip::platform::SetNameByNameCheckForTesting(c.name_by_name);
        ScratchDir dir;
        const std::string target = dir / "target";
        const std::string outside = dir / "outside";
        WriteFile(dir / "in.ezp", ManyFoldersArchive());
        ProgressHook ui;
        bool tried = false;
        std::vector<std::string> moved_files; // outside as the move left it
        ui.on_progress = [&](const ekzip::Progress& progress) {
            if (tried || progress.files_done != 3)
                return;
            tried = true;
            std::error_code refused;
            fs::rename(target + Native("/d0"), outside, refused);
            if (refused)
                return;
            moved_files = FilesBelow(outside);
            if (c.link_in_its_place)
                fs::create_directory_symlink(outside, target + Native("/d0"), refused);
        };
        ekzip::testing::RecordedEvents events;
        CekZipEngine engine(CString(dir / "in.ezp"), ModeRelativePaths);
        ekzip::SetThreadCount(engine, c.threads);
        engine.Unzip(CString(target));
        ekzip::platform::SetNameByNameCheckForTesting(false);
        ASSERT_TRUE(tried);

        std::set<std::string> failed;
        for (const auto& event : events.events) {
            if (event.kind != Event::Kind::kFileNotRestored)
                continue;
            failed.insert(event.path);
            if (ekzip::platform::kPathSeparator == '/') {
                EXPECT_EQ(event.reason, "its folder was moved while it was restored");
            }
        }
        EXPECT_EQ(static_cast<int>(failed.size()), engine.GetErrors());
        size_t moved_restored = 0; // restored inside, then moved out with the folder
        for (const std::string& file :
             fs::exists(outside) ? FilesBelow(outside) : std::vector<std::string>{}) {
            SCOPED_TRACE(file);
            // Under Wine a file in the making moves out with its folder, and
            // its temporary, named by path, can no longer be removed: it is
            // no entry's file.
            if (file.find(ekzip::platform::kReplacementSuffix) != std::string::npos &&
                ekzip::platform::kPathSeparator == '\\')
                continue;
            const bool reported = failed.count(target + Native("/d0/" + file)) != 0;
            const bool there_at_the_move =
                std::find(moved_files.begin(), moved_files.end(), file) != moved_files.end();
            EXPECT_TRUE(reported || there_at_the_move);
            moved_restored += reported ? 0 : 1;
        }
        const std::vector<std::string> inside = FilesBelow(target);
        EXPECT_FALSE(HasTemporaryFile(inside));
        EXPECT_EQ(inside.size() + moved_restored + failed.size(),
                  static_cast<size_t>(kFolders * kFilesPerFolder));
        if (ekzip::platform::kPathSeparator == '/') {
            EXPECT_GT(failed.size(), 0u); // the later files of d0 at least
            if (c.threads == 1) {
                EXPECT_EQ(moved_files.size(), 3u); // the move came after three
            }
        }
    }
}

// Run A restores big.bin in chunks; after its first chunk, run B (an engine
// of its own) restores big.bin whole. Whatever becomes of A, B's file stays.
TEST(UnzipContained, AFileAnotherRunPutInPlaceMeanwhileStays) {
    const size_t kPiece = 0x10000;
    const std::string first = RandomBytes(kPiece, 1);
    struct Case {
        const char* what;
        std::string second_chunk;
        const char* reason;
    };
    const Case cases[] = {
        {"A's next chunk is damaged", RawEntryBytes("big.bin##1##", "100", "5", "xxxxx"),
         "payload does not inflate"},
        {"A's file is whole",
         ChunkedEntryBytes("big.bin", first + first, kPiece)
             .substr(ChunkedEntryBytes("big.bin", first, kPiece).size()),
         "another file took its place while it was restored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string out = dir / "out";
        fs::create_directories(out);
        WriteFile(dir / "a.ezp", ChunkedEntryBytes("big.bin", first, kPiece) + c.second_chunk);
        WriteFile(dir / "b.ezp", EntryBytes("big.bin", "run B's file"));

        ProgressHook ui;
        ekzip::testing::RecordedEvents events;
        bool b_ran = false;
        ui.on_progress = [&](const ekzip::Progress& progress) {
            if (b_ran || progress.files_done != 1 || progress.finished)
                return;
            b_ran = true;
            CekZipEngine b(CString(dir / "b.ezp"), 0);
            EXPECT_EQ(b.Unzip(CString(out)), 1);
        };
        CekZipEngine a(CString(dir / "a.ezp"), 0);
        EXPECT_EQ(a.Unzip(CString(out)), 0);

        EXPECT_TRUE(b_ran);
        EXPECT_EQ(a.GetErrors(), 1);
        EXPECT_EQ(ReadFile(out + Native("/big.bin")), "run B's file");
        EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"big.bin"});
        ASSERT_EQ(events.events.size(), 1u);
        EXPECT_EQ(events.events[0].path, out + Native("/big.bin"));
        EXPECT_EQ(events.events[0].reason, c.reason);
    }
}

// Two engines on two threads, one packing and one restoring over and over:
// each run's temporary files are its own, so both give what one run alone
// gives, and nothing is left behind.
TEST(UnzipContained, TwoEnginesPackAndRestoreSideBySide) {
    ScratchDir dir;
    const std::string tree = dir / "tree";
    for (int file = 0; file < 6; ++file)
        WriteFile(tree + Native("/f" + std::to_string(file) + ".txt"), RandomBytes(5000, file));
    WriteFile(dir / "in.ezp", ManyFoldersArchive());
    auto pack = [&](const std::string& archive) {
        CekZipEngine engine(CString(archive), 0);
        for (int file = 0; file < 6; ++file)
            engine.AddFile(CString(tree + Native("/f" + std::to_string(file) + ".txt")), 0);
        return engine.Zip();
    };
    ASSERT_EQ(pack(dir / "alone.ezp"), 1);

    std::thread packer([&] {
        for (int run = 0; run < 8; ++run) {
            EXPECT_EQ(pack(dir / "packed.ezp"), 1);
            EXPECT_EQ(ReadFile(dir / "packed.ezp"), ReadFile(dir / "alone.ezp"));
        }
    });
    for (int run = 0; run < 8; ++run) {
        CekZipEngine engine(CString(dir / "in.ezp"), ModeRelativePaths);
        ekzip::SetThreadCount(engine, run % 2 ? 4 : 1); // on workers, and on this thread
        EXPECT_EQ(engine.Unzip(CString(dir / "out")), 1);
    }
    packer.join();
    EXPECT_EQ(FilesBelow(dir / "out").size(), static_cast<size_t>(kFolders * kFilesPerFolder));
    EXPECT_FALSE(HasTemporaryFile(FilesBelow(dir.path())));
}

// Gives way to the test at a chosen point of a run, once.
class Gate {
public:
    void ArriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void WaitFor(int runs) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ == runs; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

// A Zip and an Unzip of two engines on two threads, each stopped half-way;
// the removal a stopped program makes takes the new archive's temporary
// file and the half-restored replacement's, and nothing of what stood
// before.
TEST(UnzipContained, AnInterruptionRemovesTheTemporaryFilesOfEveryRun) {
    ScratchDir dir;
    const std::string tree = dir / "tree";
    WriteFile(tree + Native("/a.txt"), std::string(3000, 'a'));
    WriteFile(tree + Native("/b.txt"), std::string(3000, 'b'));
    const std::string old_archive = dir / "packed.ezp";
    WriteFile(old_archive, "the old archive");
    const std::string out = dir / "out";
    WriteFile(out + Native("/kept.txt"), "kept");
    WriteFile(out + Native("/big.bin"), "the earlier big.bin"); // replaced beside it
    WriteFile(dir / "in.ezp", EntryBytes("done.txt", "done") +
                                  ChunkedEntryBytes("big.bin", RandomBytes(0x30000, 2), 0x10000));

    Gate gate;
    ProgressHook ui;
    std::atomic<bool> zip_waited{false};
    std::atomic<bool> unzip_waited{false};
    ui.on_progress = [&](const ekzip::Progress& progress) {
        const bool unpacking = progress.work == ekzip::Progress::Work::kUnpacking;
        // The unzip stops inside big.bin, after its first chunk; the zip
        // after its first file.
        if (unpacking ? progress.files_done == 2 && !unzip_waited.exchange(true)
                      : progress.files_done == 1 && !zip_waited.exchange(true))
            gate.ArriveAndWait();
    };
    {
        ekzip::testing::StoppedRun stopped;
        std::thread zip([&] {
            CekZipEngine engine(CString(old_archive), ModeRelativePaths);
            engine.AddFile(CString(tree + Native("/a.txt")), 0);
            engine.AddFile(CString(tree + Native("/b.txt")), 0);
            try {
                engine.Zip();
            } catch (CException* error) {
                error->Delete(); // a run that goes on once stopped may fail
            }
        });
        std::thread unzip([&] {
            CekZipEngine engine(CString(dir / "in.ezp"), 0);
            engine.Unzip(CString(out));
        });
        gate.WaitFor(2);
        size_t temporary_files = 0;
        for (const std::string& file : FilesBelow(dir.path()))
            temporary_files += HasTemporaryFile({file}) ? 1 : 0;
        EXPECT_EQ(temporary_files, 2u); // the new archive's and big.bin's
        EXPECT_TRUE(ekzip::RemovePendingArchive());
        if (ekzip::platform::kPathSeparator == '/') { // Windows removes open files at their close
            EXPECT_FALSE(HasTemporaryFile(FilesBelow(dir.path())));
        }
        gate.Open();
        zip.join();
        unzip.join();
    }
    EXPECT_FALSE(HasTemporaryFile(FilesBelow(dir.path())));
    EXPECT_EQ(ReadFile(old_archive), "the old archive");
    EXPECT_EQ(ReadFile(out + Native("/kept.txt")), "kept");
    EXPECT_EQ(ReadFile(out + Native("/done.txt")), "done");
    EXPECT_EQ(ReadFile(out + Native("/big.bin")), "the earlier big.bin");
}

} // namespace
