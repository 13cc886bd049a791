// Work side by side: whatever the number of threads, the same archive byte
// for byte, the same messages, events and progress in the same order, and
// the same restored files.
#include "format/deflater.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/format/verify.h>
#include <ekzip/framework/events.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/file_holder.h"
#include "tests/support/raw_archive.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
namespace platform = ekzip::platform;
using namespace ekzip::testing;

namespace {

constexpr size_t MiB = 1048576;

// Everything a host sees of a run, in the order it saw it.
class Transcript : public ScriptedUi, public ekzip::EventListener {
public:
    Transcript() : previous_(ekzip::SetEventListener(this)) {}
    ~Transcript() override { ekzip::SetEventListener(previous_); }
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    int ShowMessage(const char* text, UINT type) override {
        lines.push_back(std::string("message ") + text);
        return ScriptedUi::ShowMessage(text, type);
    }
    void ReportProgress(const ekzip::Progress& report) override {
        lines.push_back("progress " + std::string(report.current_path) + " " +
                        std::to_string(report.files_done) + "/" +
                        std::to_string(report.files_total) + " " +
                        std::to_string(report.bytes_done) + (report.finished ? " finished" : ""));
    }
    void OnEvent(const ekzip::Event& event) override {
        lines.push_back("event " + std::to_string(static_cast<int>(event.kind)) + " " + event.path +
                        " " + std::to_string(event.cause) + " " + event.reason);
    }

    std::vector<std::string> lines;

private:
    ekzip::EventListener* previous_;
};

constexpr bool kPosix = ekzip::platform::kPathSeparator == '/';

// Small and large, compressible and not, empty, and files of several chunks.
void MakeMixedTree(const ScratchDir& dir) {
    WriteFile(dir / "tree/empty.txt", "");
    WriteFile(dir / "tree/tiny.txt", "sixteen bytes!!\n");
    for (int i = 0; i < 40; ++i)
        WriteFile(dir / ("tree/many/f" + std::to_string(i) + ".txt"),
                  std::string(100 + i * 997, char('a' + i % 26)));
    WriteFile(dir / "tree/random.bin", RandomBytes(3 * MiB + 12345, 5));
    WriteFile(dir / "tree/text.log", std::string(2 * MiB, 'x') + RandomBytes(70000, 6));
    WriteFile(dir / "tree/exactly-one-chunk.bin", RandomBytes(MiB, 7));
}

// A name no other test run gives the copy of a held file.
std::string HeldName(const ScratchDir& dir, const std::string& extension) {
    return fs::path(dir.path()).filename().string() + "-held" + extension;
}

// The mixed tree and, around it, every way a listed file can fare: left
// out for its name (whole or in chunks), passed over as a database file,
// unopenable, gone before the run, and held by another opener.
void AddTroubles(const ScratchDir& dir) {
    // Named to come right after text.log, whose pieces are still on the
    // workers when these are listed.
    WriteFile(dir / "tree/text.mdf", "database");
    WriteFile(dir / "tree/text.z##", "a name only a chunk may have");
    WriteFile(dir / "tree/two##parts.bin", RandomBytes(MiB + 10, 8));
    WriteFile(dir / "tree/two##parts.txt", "fits one piece, so its name is fine");
    WriteFile(dir / "tree/data.MDF", "database");
    WriteFile(dir / "tree/refused.txt", "cannot be opened");
    WriteFile(dir / "tree/vanished.txt", "gone before the run");
    WriteFile(dir / ("tree/held/" + HeldName(dir, ".txt")), "held by another program");
    WriteFile(dir / ("tree/held/" + HeldName(dir, ".bin")), RandomBytes(MiB + MiB / 2, 9));
    WriteFile(dir / "tree/many/zz-after-held.txt", "after the held files");
    // Without relative paths, names of earlier files: a small and a large.
    WriteFile(dir / "tree/twins/tiny.txt", "a second tiny.txt");
    WriteFile(dir / "tree/twins/random.bin", RandomBytes(2 * MiB, 11));
}

struct ZipRun {
    int result = 0;
    std::string archive;
    std::vector<std::string> seen;
};

// How a run compresses; a null codec leaves the engine's default alone.
struct Packing {
    std::optional<ekzip::Codec> codec;
    int level = 6;
};

// With previous, a re-pack that copies what that archive holds unchanged.
ZipRun ZipWithThreads(const ScratchDir& dir, unsigned threads, int mode, bool troubles,
                      Packing packing = {}, const std::string& previous = "") {
    Transcript ui;
    std::string archive = dir / ("t" + std::to_string(threads) + ".ekz");
    CekZipEngine engine(archive.c_str(), mode);
    ekzip::SetThreadCount(engine, threads);
    if (packing.codec) {
        EXPECT_TRUE(ekzip::SetCompression(engine, *packing.codec, packing.level));
    }
    if (!previous.empty())
        ekzip::SetPreviousArchive(engine, previous.c_str());
    engine.AddFile(CString((dir / "tree" + platform::kPathSeparator).c_str()), 1);
    ZipRun run;
    if (troubles) {
        std::error_code ignored;
        fs::remove(dir / "tree/vanished.txt", ignored);
        OpenFailure refused(dir / "tree/refused.txt", CFileException::accessDenied);
        FileHolder small(dir / ("tree/held/" + HeldName(dir, ".txt")));
        FileHolder large(dir / ("tree/held/" + HeldName(dir, ".bin")));
        run.result = engine.Zip();
        WriteFile(dir / "tree/vanished.txt", "gone before the run");
    } else {
        run.result = engine.Zip();
    }
    run.archive = FileExists(archive) ? ReadFile(archive) : "";
    run.seen = ui.lines;
    return run;
}

// Fresh packs, or re-packs against the archive of the tree as it was
// before a few changes (a chunk, a small file, one removed, one added): a
// re-pack on any number of threads is the fresh serial run.
class ThreadsPack : public ::testing::TestWithParam<bool> {
protected:
    // The previous archive of a re-pack, made with the tree put back after;
    // "" for fresh packs.
    std::string PreviousArchive(const ScratchDir& dir, int mode, const Packing& packing = {}) {
        if (!GetParam())
            return "";
        const std::string random = ReadFile(dir / "tree/random.bin");
        const std::string tiny = ReadFile(dir / "tree/tiny.txt");
        const std::string removed = ReadFile(dir / "tree/many/f3.txt");
        std::string changed = random;
        changed[MiB + 99] = static_cast<char>(changed[MiB + 99] ^ 1);
        WriteFile(dir / "tree/random.bin", changed);
        WriteFile(dir / "tree/tiny.txt", "sixteen bytes??\n");
        fs::remove(dir / "tree/many/f3.txt");
        WriteFile(dir / "tree/many/added.txt", "only in the previous archive");
        const std::string previous = dir / "previous.ekz";
        {
            CekZipEngine engine(previous.c_str(), mode & ~ModeShowMessages);
            if (packing.codec) {
                EXPECT_TRUE(ekzip::SetCompression(engine, *packing.codec, packing.level));
            }
            engine.AddFile(CString((dir / "tree" + platform::kPathSeparator).c_str()), 1);
            EXPECT_EQ(engine.Zip(), 1);
        }
        fs::remove(dir / "tree/many/added.txt");
        WriteFile(dir / "tree/random.bin", random);
        WriteFile(dir / "tree/tiny.txt", tiny);
        WriteFile(dir / "tree/many/f3.txt", removed);
        return previous;
    }
    // The thread counts compared with the fresh serial run.
    std::vector<unsigned> ThreadCounts() const {
        if (GetParam())
            return {1u, 2u, 7u, 16u};
        return {2u, 7u, 16u};
    }
};

INSTANTIATE_TEST_SUITE_P(FreshAndRepack, ThreadsPack, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Repack" : "Fresh";
                         });

TEST_P(ThreadsPack, ArchiveIsByteForByteTheSameForAnyThreadCount) {
    ScratchDir dir;
    ScriptedUi ui;
    MakeMixedTree(dir);
    std::vector<Packing> packings = {{}, {ekzip::Codec::kZlib, 0}};
    if (ekzip::format::IsCodecBuilt(ekzip::format::Codec::kLibdeflate))
        packings.insert(packings.end(),
                        {{ekzip::Codec::kLibdeflate, 6}, {ekzip::Codec::kLibdeflate, 0}});
    for (const Packing& packing : packings) {
        SCOPED_TRACE(packing.codec ? "codec " + std::to_string(int(*packing.codec)) + " level " +
                                         std::to_string(packing.level)
                                   : "default codec");
        const std::string previous = PreviousArchive(dir, ModeRelativePaths, packing);
        const ZipRun serial = ZipWithThreads(dir, 1, ModeRelativePaths, false, packing);
        ASSERT_GT(serial.archive.size(), 4u * MiB);
        for (unsigned threads : ThreadCounts())
            EXPECT_TRUE(
                ZipWithThreads(dir, threads, ModeRelativePaths, false, packing, previous).archive ==
                serial.archive)
                << threads << " threads";
    }
}

// A tree that leads to some files by two paths: hard links beside them, and
// a linked folder beside its folder. Each file is a job of its own, so that
// the two paths to one file are on two workers at about the same time.
// False when the system makes neither.
bool MakeTreeWithSecondPaths(const ScratchDir& dir) {
    const size_t one_job = 130 * 1024;
    std::error_code hard, linked;
    for (int i = 0; i < 24; ++i) {
        const std::string name = dir / ("tree/a/f" + std::to_string(10 + i) + ".bin");
        WriteFile(name, RandomBytes(one_job + i, i));
        if (!hard)
            fs::create_hard_link(name, name + "-hard", hard);
    }
    for (int i = 0; i < 6; ++i)
        WriteFile(dir / ("tree/s/f" + std::to_string(i) + ".bin"), RandomBytes(one_job, 40 + i));
    WriteFile(dir / "tree/s/large.bin", RandomBytes(2 * MiB + 777, 12));
    fs::create_directory_symlink(dir / "tree/s", dir / "tree/s-linked", linked);
    return !hard || !linked;
}

TEST(Threads, FilesReachedByTwoPathsPackAsOnOneThread) {
    ScratchDir dir;
    if (!MakeTreeWithSecondPaths(dir))
        GTEST_SKIP() << "the system makes neither hard links nor folder links";
    const ZipRun serial = ZipWithThreads(dir, 1, ModeRelativePaths | ModeShowMessages, false);
    ASSERT_EQ(serial.result, 1);
    // Every path is stored: nothing was refused as held by this run itself.
    size_t files = 0;
    for (fs::recursive_directory_iterator
             it(dir / "tree", fs::directory_options::follow_directory_symlink),
         end;
         it != end; ++it)
        files += it->is_regular_file() ? 1 : 0;
    size_t entries = 0;
    for (const RawEntry& entry : ReadRawArchive(serial.archive, false))
        entries += entry.name.find("##") == std::string::npos ||
                   entry.name.find("##0##") != std::string::npos;
    ASSERT_EQ(entries, files);
    for (unsigned threads : {2u, 7u, 16u}) {
        SCOPED_TRACE(threads);
        const ZipRun run =
            ZipWithThreads(dir, threads, ModeRelativePaths | ModeShowMessages, false);
        EXPECT_EQ(run.result, 1);
        EXPECT_TRUE(run.archive == serial.archive);
        EXPECT_EQ(run.seen, serial.seen);
    }
}

TEST_P(ThreadsPack, HostSeesTheSameRunForAnyThreadCount) {
    for (int mode : {ModeRelativePaths | ModeShowMessages,
                     ModeRelativePaths | ModeShowMessages | ModeCopyLocked,
                     static_cast<int>(ModeShowMessages)}) {
        SCOPED_TRACE(mode);
        ScratchDir dir;
        MakeMixedTree(dir);
        AddTroubles(dir);
        const std::string previous = PreviousArchive(dir, mode);
        const ZipRun serial = ZipWithThreads(dir, 1, mode, true);
        ASSERT_EQ(serial.result, 1);
        const auto same_name = [](const std::string& line) {
            return line.find("restores to the same file as") != std::string::npos;
        };
        EXPECT_EQ(std::count_if(serial.seen.begin(), serial.seen.end(), same_name),
                  mode & ModeRelativePaths ? 0 : 4); // a message and an event for each
        for (unsigned threads : ThreadCounts()) {
            SCOPED_TRACE(threads);
            const ZipRun run = ZipWithThreads(dir, threads, mode, true, {}, previous);
            EXPECT_EQ(run.result, serial.result);
            EXPECT_TRUE(run.archive == serial.archive);
            EXPECT_EQ(run.seen, serial.seen);
        }
        // Copies of held files stay in the temporary folder.
        std::error_code ignored;
        for (const std::string& name : {HeldName(dir, ".txt"), HeldName(dir, ".bin")})
            fs::remove(fs::path(platform::GetTempFolder()) / name, ignored);
    }
}

// A work block that cannot be had whole ends the run or cuts the pieces at
// the same file as on one thread: files of one piece and files of chunks,
// and the files in flight behind one that lowered the piece limit.
TEST(Threads, ShortMemoryEndsOrCutsTheRunAtTheSameFile) {
    constexpr size_t kHalfBlock = 524288 + 524820;
    constexpr size_t kFullBlock = MiB + 1049632;
    struct File {
        const char* name;
        size_t size;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        size_t ceiling;
        int result;
    };
    const std::vector<File> one_piece = {
        {"a-small.txt", 24}, {"b-large.bin", 600 * 1024}, {"c-after.txt", 3000}};
    const std::vector<File> chunks = {{"a-small.txt", 24},
                                      {"b-chunks.bin", 3 * MiB + 5},
                                      {"c-between.bin", 700 * 1024},
                                      {"d-after.txt", 3000}};
    const std::vector<File> whole_then_between = {
        {"a-one-chunk.bin", MiB}, {"b-between.bin", 700 * 1024}, {"c-small.txt", 100}};
    const Case cases[] = {
        {"no block for the second file", one_piece, 1000, 0},
        {"half a chunk cuts the large file", one_piece, kHalfBlock, 1},
        {"no block for the file of chunks", chunks, 1000, 0},
        {"half a chunk cuts a file of chunks and the one after", chunks, kFullBlock - 1, 1},
        {"a quarter of a chunk", chunks, kHalfBlock - 1, 1},
        {"a file of one chunk cut, then one between the limits", whole_then_between, kFullBlock - 1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        unsigned seed = 10;
        for (const File& file : c.files)
            WriteFile(dir / ("tree/" + std::string(file.name)),
                      file.size < 4096 ? std::string(file.size, 'c')
                                       : RandomBytes(file.size, ++seed));
        AllocationLimit ceiling(c.ceiling);
        const ZipRun serial = ZipWithThreads(dir, 1, ModeRelativePaths | ModeShowMessages, false);
        ASSERT_EQ(serial.result, c.result);
        for (unsigned threads : {2u, 4u, 16u}) {
            SCOPED_TRACE(threads);
            const ZipRun run =
                ZipWithThreads(dir, threads, ModeRelativePaths | ModeShowMessages, false);
            EXPECT_EQ(run.result, serial.result);
            EXPECT_TRUE(run.archive == serial.archive);
            EXPECT_EQ(run.seen, serial.seen);
        }
    }
}

// Whether another opener makes a listed file count as locked. Where sharing
// is an advisory lock, only a writer's exclusive lock does: another reader's
// shared lock (another pack of the same tree takes one) or no lock at all
// never does. Where sharing binds every opener, any of them does.
TEST(Threads, OnlyAWritersLockMakesAFileLockedWhereLocksAreAdvisory) {
    struct Case {
        const char* holder;
        platform::Share share;
        bool locked;
    };
    const Case cases[] = {
        {"a writer's exclusive lock", platform::Share::kExclusive, true},
        {"a reader's shared lock", platform::Share::kDenyWrite, !platform::kAdvisorySharing},
        {"no lock", platform::Share::kDenyNone, !platform::kAdvisorySharing},
    };
    for (const Case& c : cases) {
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.holder) + ", " + std::to_string(threads) + " threads");
            ScratchDir dir;
            WriteFile(dir / "tree/small.txt", "held while it is packed");
            WriteFile(dir / "tree/large.bin", RandomBytes(MiB + 10, 11)); // read on the caller
            ZipRun run;
            {
                FileHolder small(dir / "tree/small.txt", c.share);
                FileHolder large(dir / "tree/large.bin", c.share);
                ASSERT_TRUE(small.holding() && large.holding());
                run = ZipWithThreads(dir, threads, ModeRelativePaths, false);
            }
            ASSERT_EQ(run.result, 1);
            const auto left_out = std::count_if(run.seen.begin(), run.seen.end(), [](auto& line) {
                return line.rfind("event 0 ", 0) == 0;
            });
            EXPECT_EQ(left_out, c.locked ? 2 : 0);
            EXPECT_EQ(ReadRawArchive(run.archive).size(), c.locked ? 0u : 3u);
        }
    }
}

// A file that changes between its opening and its reading, small (read on
// a worker) or large (read in pieces on the calling thread), shrunk, grown,
// emptied or rewritten to its own length (only its change time tells): what
// was read is stored, entries whole, the file is named, and the run is the
// same on any number of threads. Where the opening is exclusive
// (Windows) nobody can change the file while it is packed.
TEST(Threads, AFileThatChangesWhileItIsReadIsNamedAndStoredAsRead) {
    if (!platform::kAdvisorySharing)
        GTEST_SKIP() << "a file opened to be packed cannot be changed here";
    struct Case {
        const char* what;
        size_t size;
        size_t new_size; // what the file is cut or grown to
    };
    const Case cases[] = {
        {"small, shrunk", 5000, 100},
        {"small, grown", 5000, 9000},
        {"large, shrunk", 2 * MiB + 777, MiB + 3},
        {"large, grown", 2 * MiB + 777, 2 * MiB + 5000},
        {"small, emptied", 5000, 0},
        {"large, emptied", 2 * MiB + 777, 0},
        {"small, rewritten", 5000, 5000},
        {"large, rewritten", 2 * MiB + 777, 2 * MiB + 777},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string changing = dir / "tree/changing.bin";
        const std::string before = RandomBytes(c.size, 13);
        const std::string after = RandomBytes(c.new_size, 13); // the same bytes, cut or grown
        WriteFile(dir / "tree/other.txt", "stays as it is");
        std::vector<ZipRun> runs;
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            WriteFile(changing, before);
            // Rewritten until the file's time moves, which a coarse clock
            // may not show for a write right after the first.
            const fs::file_time_type written = fs::last_write_time(changing);
            ChangeOnOpen change(changing, [&] {
                do
                    WriteFile(changing, after);
                while (fs::last_write_time(changing) == written);
            });
            runs.push_back(
                ZipWithThreads(dir, threads, ModeRelativePaths | ModeShowMessages, false));
            const ZipRun& run = runs.back();
            ASSERT_EQ(run.result, 1);
            EXPECT_NE(std::find(run.seen.begin(), run.seen.end(),
                                "message Zip file " + changing + ": changed while it was read."),
                      run.seen.end());
            EXPECT_NE(std::find(run.seen.begin(), run.seen.end(),
                                "event 4 " + changing + " 0 changed while it was read"),
                      run.seen.end());
            std::string stored;
            std::string other;
            for (const RawEntry& entry : ReadRawArchive(run.archive))
                (entry.name.rfind("changing.bin", 0) == 0 ? stored : other) += entry.data;
            EXPECT_TRUE(stored == before.substr(0, std::min(c.size, c.new_size)));
            EXPECT_EQ(other, "stays as it is");
        }
        EXPECT_TRUE(runs[1].archive == runs[0].archive) << c.what;
        EXPECT_EQ(runs[1].seen, runs[0].seen) << c.what;
    }
}

// The threads of this process now, where the system shows them as
// /proc/self/task; 0 where it does not.
size_t ThreadsNow() {
    // A runtime that starts a thread of its own with the process's first
    // one (a sanitizer's) has done so before anything is counted.
    static const bool runtime_started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)runtime_started;
    std::error_code error;
    size_t count = 0;
    for (fs::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return error ? 0 : count;
}

// The most threads of this process seen at any progress report, less those
// that ran before the run beside the calling thread.
class ThreadCounter : public ScriptedUi {
public:
    ThreadCounter() : before_(ThreadsNow()) {}
    void ReportProgress(const ekzip::Progress&) override {
        most_ = std::max(most_, ThreadsNow() - (before_ - 1));
    }
    size_t most() const { return most_; }

private:
    size_t before_;
    size_t most_ = 0;
};

// -T 4 is four threads of work in all, the calling thread counted, for
// each kind of run: packing and restoring (seen at each progress report)
// and verifying (seen by a thread of the test's own, counted out).
TEST(Threads, FourThreadsAreFourInAll) {
    // Windows has no such folder; under Wine one is found, but what it
    // counts is not the program's threads.
    if (!kPosix || ThreadsNow() == 0)
        GTEST_SKIP() << "the system does not show a process's threads";
    ScratchDir dir;
    MakeMixedTree(dir);
    const std::string archive = dir / "t4.ekz";
    {
        ThreadCounter counter;
        CekZipEngine engine(archive.c_str(), ModeRelativePaths);
        ekzip::SetThreadCount(engine, 4);
        engine.AddFile(CString((dir / "tree" + platform::kPathSeparator).c_str()), 1);
        EXPECT_EQ(engine.Zip(), 1);
        EXPECT_LE(counter.most(), 4u) << "zip";
        EXPECT_GE(counter.most(), 2u) << "zip";
    }
    {
        ThreadCounter counter;
        CekZipEngine engine(archive.c_str(), ModeRelativePaths);
        ekzip::SetThreadCount(engine, 4);
        EXPECT_EQ(engine.Unzip((dir / "out").c_str()), 1);
        EXPECT_LE(counter.most(), 4u) << "unzip";
        EXPECT_GE(counter.most(), 2u) << "unzip";
    }
    const size_t before = ThreadsNow();
    std::atomic<bool> done{false};
    std::atomic<size_t> most{0};
    std::thread watcher([&] {
        while (!done)
            most = std::max(most.load(), ThreadsNow());
    });
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(ekzip::VerifyArchive(archive.c_str(), 4).ok());
        // A joined thread can stay in the list a moment after its join: the
        // next run waits (a little) until the last run's threads are gone,
        // so that two runs' threads are not counted as one run's.
        for (int pause = 0; pause < 200 && ThreadsNow() > before + 1; ++pause)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A sanitizer's runtime may start a thread of its own meanwhile, which
    // stays: the threads that are there once the runs are over are not theirs.
    const size_t after = ThreadsNow();
    done = true;
    watcher.join();
    // The threads of work: those beyond the ones there without a run (the
    // watcher among them), and the calling thread.
    const size_t without_a_run = std::max(before + 1, after);
    EXPECT_LE(most.load() - without_a_run + 1, 4u) << "verify";
}

TEST(Threads, RestoredTreeIsTheSameForAnyThreadCount) {
    ScratchDir dir;
    ScriptedUi ui;
    MakeMixedTree(dir);
    ZipWithThreads(dir, 1, ModeRelativePaths, false);
    std::vector<std::vector<std::string>> trees;
    for (unsigned threads : {1u, 3u, 16u}) {
        std::string out = dir / ("out" + std::to_string(threads));
        CekZipEngine engine((dir / "t1.ekz").c_str(), ModeRelativePaths);
        ekzip::SetThreadCount(engine, threads);
        ASSERT_EQ(engine.Unzip(out.c_str()), 1) << threads << " threads";
        std::vector<std::string> tree;
        for (const std::string& name : FilesBelow(out))
            tree.push_back(name + "=" + ReadFile(out + "/" + name));
        trees.push_back(tree);
    }
    ASSERT_EQ(trees[0].size(), 45u);
    EXPECT_TRUE(trees[1] == trees[0]);
    EXPECT_TRUE(trees[2] == trees[0]);
}

// Each restored file with its bytes, after restoring archive into out.
std::vector<std::string> RestoredTree(const std::string& archive, const std::string& out,
                                      unsigned threads) {
    CekZipEngine engine(archive.c_str(), ModeRelativePaths);
    ekzip::SetThreadCount(engine, threads);
    std::vector<std::string> tree{"result " + std::to_string(engine.Unzip(out.c_str()))};
    for (const std::string& name : FilesBelow(out))
        tree.push_back(name + "=" + ReadFile(out + "/" + name));
    return tree;
}

// A worker the system cannot start leaves the run with the threads it has,
// the calling thread alone when the first one fails: the same archive, the
// same restored tree, the same check.
TEST(Threads, AWorkerThatCannotStartLeavesTheRunOfFewerThreads) {
    ScratchDir dir;
    ScriptedUi ui;
    MakeMixedTree(dir);
    const ZipRun serial = ZipWithThreads(dir, 1, ModeRelativePaths, false);
    const std::string archive = dir / "t1.ekz";
    const std::vector<std::string> serial_tree = RestoredTree(archive, dir / "serial", 1);
    ASSERT_EQ(serial_tree.size(), 46u);
    for (unsigned failing : {1u, 2u, 5u}) {
        SCOPED_TRACE(failing);
        const std::string run_name = std::to_string(failing);
        {
            ThreadStartFailure refused(failing);
            const ZipRun run = ZipWithThreads(dir, 8, ModeRelativePaths, false);
            EXPECT_EQ(run.result, 1);
            EXPECT_TRUE(run.archive == serial.archive);
        }
        {
            ThreadStartFailure refused(failing);
            EXPECT_TRUE(RestoredTree(archive, dir / ("out" + run_name), 8) == serial_tree);
        }
        ThreadStartFailure refused(failing);
        EXPECT_TRUE(ekzip::VerifyArchive(archive.c_str(), 8).ok());
    }
}

// Under a real ceiling on the address space many threads' stacks cannot
// all be had, nor every worker's buffers. The process lives on: packing
// goes on with fewer threads, or alone, and gives the serial archive; an
// unzip restores every file, as one thread does under the same ceiling,
// an entry the workers had no room for read again on the calling thread.
// No temporary file is left beside the archive.
TEST(Threads, ManyThreadsUnderAnAddressSpaceCeilingEndAsFewerWould) {
    struct Context {
        std::string tree;
        std::string archive;
        std::string expected;
        std::string out;
    };
    ScratchDir dir;
    ScriptedUi ui;
    MakeMixedTree(dir);
    const ZipRun serial = ZipWithThreads(dir, 1, ModeRelativePaths, false);
    WriteFile(dir / "ceiling.ekz", "old archive");
    Context context{dir / "tree" + platform::kPathSeparator, dir / "ceiling.ekz", serial.archive,
                    dir / "out"};
    std::optional<int> result = platform::RunUnderMemoryCeilingForTesting(
        128u << 20,
        [](void* opaque) {
            const Context& c = *static_cast<Context*>(opaque);
            try {
                CekZipEngine zip(c.archive.c_str(), ModeRelativePaths);
                ekzip::SetThreadCount(zip, 64);
                zip.AddFile(CString(c.tree.c_str()), 1);
                const int zipped = zip.Zip();
                if (zipped != 1)
                    return 4;
                if (ReadFile(c.archive) != c.expected)
                    return 1;
            } catch (CMemoryException* e) {
                e->Delete();
                return 2;
            }
            try {
                CekZipEngine unzip(c.archive.c_str(), ModeRelativePaths);
                ekzip::SetThreadCount(unzip, 64);
                if (unzip.Unzip(c.out.c_str()) != 1 || FilesBelow(c.out).size() != 45u)
                    return 3;
            } catch (CMemoryException* e) {
                e->Delete();
                return 11;
            }
            return 0;
        },
        &context);
    if (!result)
        GTEST_SKIP() << "no memory ceiling in this build";
    // Restoring gives every file, as one thread does, or, where a restore
    // lane's own state finds no memory, the memory exception; never files
    // failed for memory that one thread restores.
    EXPECT_TRUE(*result == 0 || *result == 11) << *result;
    for (const std::string& name : FilesBelow(dir.path()))
        EXPECT_EQ(name.find(platform::kReplacementSuffix), std::string::npos) << name;
}

// A transcript that puts a ceiling on zero-filled blocks once the first file
// was restored, when the buffers that file needed are had: the workers,
// which had none, lack room for whole entries that one thread inflates in
// the buffers it kept.
class CeilingAfterFirstFile : public Transcript {
public:
    explicit CeilingAfterFirstFile(size_t ceiling) : ceiling_(ceiling) {}
    void ReportProgress(const ekzip::Progress& report) override {
        Transcript::ReportProgress(report);
        if (report.files_done >= 1 && !limit_)
            limit_.emplace(ceiling_);
    }

private:
    size_t ceiling_;
    std::optional<AllocationLimit> limit_;
};

// An archive whose first entry is too large to be inflated whole, so that
// it is read in its turn before anything after it goes to a worker.
TEST(Threads, EntriesTheWorkersLackMemoryForRestoreAsOnOneThread) {
    constexpr size_t kCeiling = 64 * 1024;
    struct Case {
        const char* what;
        std::string after_first; // the entries after the large first one
        int result;              // on one thread
    };
    const std::string large = EntryBytes("a-large.bin", RandomBytes(MiB + 100, 21));
    const Case cases[] = {
        {"files of one piece",
         EntryBytes("b-random.bin", RandomBytes(300 * 1024, 22)) +
             EntryBytes("c-text.txt", std::string(200 * 1024, 't')) +
             EntryBytes("d-small.txt", "after them"),
         1},
        {"a file of chunks",
         ChunkedEntryBytes("b-chunks.txt", std::string(2 * MiB + 500, 'k'), MiB) +
             EntryBytes("c-small.txt", "after it"),
         1},
        {"a file larger than one thread's buffers fails as on one thread",
         EntryBytes("b-random.bin", RandomBytes(MiB, 23)) +
             EntryBytes("c-text.txt", std::string(200 * 1024, 't')),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string archive = dir / "ceiling.ekz";
        WriteFile(archive, large + c.after_first);
        // What the host saw, then the files restored with their bytes.
        std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> runs;
        for (unsigned threads : {1u, 2u, 4u}) {
            SCOPED_TRACE(threads);
            const std::string out = dir / "out";
            fs::remove_all(out);
            CekZipEngine engine(archive.c_str(), ModeRelativePaths | ModeShowMessages);
            ekzip::SetThreadCount(engine, threads);
            std::vector<std::string> seen;
            {
                CeilingAfterFirstFile ui(kCeiling);
                seen.push_back("result " + std::to_string(engine.Unzip(out.c_str())));
                seen.push_back("errors " + std::to_string(engine.GetErrors()));
                seen.insert(seen.end(), ui.lines.begin(), ui.lines.end());
            }
            std::vector<std::string> files;
            for (const std::string& name : FilesBelow(out))
                files.push_back(name + "=" + ReadFile(out + "/" + name));
            runs.emplace_back(seen, files);
        }
        EXPECT_EQ(runs[0].first[0], "result " + std::to_string(c.result));
        for (size_t run = 1; run < runs.size(); ++run) {
            EXPECT_EQ(runs[run].first, runs[0].first);
            EXPECT_TRUE(runs[run].second == runs[0].second);
        }
    }
}

// The same archives verified with a ceiling from the start on every thread
// but the caller's: the caller's buffers grow to what the large first entry
// needs, the workers' new ones are refused, and the ceiling for all stops an
// entry larger than the caller's buffers on one thread too.
TEST(Threads, EntriesTheWorkersLackMemoryForVerifyAsOnOneThread) {
    struct Case {
        const char* what;
        std::string after_first;   // the entries after the large first one
        std::string on_one_thread; // the report's problems on one thread
    };
    const std::string large = EntryBytes("a-large.bin", RandomBytes(MiB + 100, 21));
    const Case cases[] = {
        {"files of one piece",
         EntryBytes("b-random.bin", RandomBytes(300 * 1024, 22)) +
             EntryBytes("c-text.txt", std::string(200 * 1024, 't')) +
             EntryBytes("d-small.txt", "after them") +
             // read in its turn by the caller, in the buffers a worker used
             EntryBytes("e-large.bin", RandomBytes(MiB + 200, 24)),
         ""},
        {"a file of chunks",
         ChunkedEntryBytes("b-chunks.txt", std::string(2 * MiB + 500, 'k'), MiB) +
             EntryBytes("c-small.txt", "after it"),
         ""},
        {"a file larger than one thread's buffers fails as on one thread",
         EntryBytes("b-random.bin", RandomBytes(MiB, 23)) +
             EntryBytes("c-text.txt", std::string(200 * 1024, 't')),
         "b-random.bin: not enough memory to inflate its payload\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string archive = dir / "ceiling.ekz";
        WriteFile(archive, large + c.after_first);
        ASSERT_TRUE(ekzip::VerifyArchive(archive.c_str()).ok());
        // The counts, then the problems.
        std::vector<std::pair<std::string, std::string>> reports;
        for (unsigned threads : {1u, 2u, 4u}) {
            SCOPED_TRACE(threads);
            // The first entry's buffers: a block of input, one of output and
            // the byte that tells a stream that runs long.
            AllocationLimit for_all(MiB + 1);
            OtherThreadsAllocationLimit for_workers(64 * 1024);
            const ekzip::VerifyReport report = ekzip::VerifyArchive(archive.c_str(), threads);
            std::string problems;
            for (const ekzip::VerifyProblem& problem : report.problems)
                problems += problem.entry_name + ": " + problem.reason + "\n";
            reports.emplace_back(std::to_string(report.entries) + " " +
                                     std::to_string(report.files) + " " +
                                     std::to_string(report.bytes),
                                 problems);
        }
        EXPECT_EQ(reports[0].second, c.on_one_thread);
        for (size_t run = 1; run < reports.size(); ++run)
            EXPECT_EQ(reports[run], reports[0]) << run;
    }
}

// A file of chunks under ever lower ceilings on the address space: on four
// threads Zip gives what it gives on one, and the same archive, byte for
// byte, whether the workers' memory ran short or not.
TEST(Threads, AFileOfChunksUnderAnAddressSpaceCeilingPacksAsOnOneThread) {
    struct Context {
        std::string tree;
        std::string archives[2]; // on one thread, on four
    };
    ScratchDir dir;
    ScriptedUi ui;
    WriteFile(dir / "tree/a-small.txt", "before the file of chunks");
    WriteFile(dir / "tree/b-chunks.bin", RandomBytes(3 * MiB, 3));
    WriteFile(dir / "tree/c-after.txt", std::string(5000, 'c'));
    Context context{dir / "tree" + platform::kPathSeparator, {dir / "t1.ekz", dir / "t4.ekz"}};
    for (size_t extra : {2u, 4u, 8u, 16u, 32u}) {
        SCOPED_TRACE(extra);
        for (const std::string& archive : context.archives)
            WriteFile(archive, "old archive");
        // Each run's Zip result, or 2 for the memory exception, as a digit.
        std::optional<int> results = platform::RunUnderMemoryCeilingForTesting(
            extra * MiB,
            [](void* opaque) {
                const Context& c = *static_cast<Context*>(opaque);
                int results = 0;
                for (unsigned run = 0; run < 2; ++run) {
                    int result = 2;
                    try {
                        CekZipEngine zip(c.archives[run].c_str(), ModeRelativePaths);
                        ekzip::SetThreadCount(zip, run == 0 ? 1 : 4);
                        zip.AddFile(CString(c.tree.c_str()), 1);
                        result = zip.Zip();
                    } catch (CMemoryException* e) {
                        e->Delete();
                    } catch (...) {
                        return 99;
                    }
                    results = results * 10 + result;
                }
                return results;
            },
            &context);
        if (!results)
            GTEST_SKIP() << "no memory ceiling in this build";
        EXPECT_EQ(*results / 10, *results % 10) << *results;
        EXPECT_TRUE(ReadFile(context.archives[0]) == ReadFile(context.archives[1]));
    }
}
} // namespace

namespace {

// Everything below folder, links not followed: each file with its bytes,
// each link with what it points to (relative to scratch), each folder by
// name.
std::vector<std::string> Snapshot(const fs::path& folder, const fs::path& scratch) {
    std::vector<std::string> seen;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const std::string name = it->path().lexically_relative(folder).generic_string();
        if (it->is_symlink())
            seen.push_back(
                name + " -> " +
                fs::read_symlink(it->path()).lexically_relative(scratch).generic_string());
        else if (it->is_directory())
            seen.push_back(name + "/");
        else
            seen.push_back(name + " = " + ReadFile(it->path().string()));
    }
    std::sort(seen.begin(), seen.end());
    return seen;
}

// All a run shows: its result, Errors, FileList, the messages in order and
// what is on disk in the target and beside it at the end.
struct RestoreRun {
    int result = 0;
    int errors = 0;
    std::vector<std::string> file_list;
    std::vector<std::string> messages;
    std::vector<std::string> target;
    std::vector<std::string> outside;
};

struct DependentCase {
    const char* name;
    std::function<std::string()> archive;
    // Prepares the target (and a folder outside it) before the run.
    std::function<void(const std::string& target, const std::string& outside)> prepare;
    bool posix_only;
};

// Files enough that several are in flight when the case's own entries come.
std::string Filler(const std::string& tag) {
    std::string bytes;
    for (int i = 0; i < 40; ++i)
        bytes += EntryBytes(tag + "\\f" + std::to_string(i) + ".txt", tag + std::to_string(i));
    return bytes;
}

std::string Repeated(const std::function<std::string(const std::string&)>& entries) {
    std::string bytes;
    for (int i = 0; i < 25; ++i)
        bytes += Filler("fill" + std::to_string(i)) + entries(std::to_string(i));
    return bytes;
}

void NothingToPrepare(const std::string&, const std::string&) {}

const DependentCase kDependentCases[] = {
    {"the same name four times, the first one is kept",
     [] {
         return Repeated([](const std::string& i) {
             std::string copies;
             for (const char* which : {"first ", "second ", "third ", "last "})
                 copies += EntryBytes("dup" + i + ".txt", which + i);
             return copies;
         });
     },
     NothingToPrepare, false},
    {"a file where a later entry needs a folder",
     [] {
         return Repeated([](const std::string& i) {
             return EntryBytes("node" + i, "a file") + EntryBytes("node" + i + "\\below.txt", "x");
         });
     },
     NothingToPrepare, false},
    {"a folder where a later entry is a file",
     [] {
         return Repeated([](const std::string& i) {
             return EntryBytes("node" + i + "\\below.txt", "x") + EntryBytes("node" + i, "a file");
         });
     },
     NothingToPrepare, false},
    {"failures in the middle: a folder in the way, a file among the folders, a bad name, a chunked "
     "file",
     [] {
         return Filler("a") + EntryBytes("blocked.txt", "x") + Filler("b") +
                EntryBytes("..\\up.txt", "x") + Filler("c") +
                ChunkedEntryBytes("big.bin", RandomBytes(3 * 1048576, 9), 1048576) + Filler("d") +
                EntryBytes("file\\inside.txt", "x") + Filler("e") +
                EntryBytes("blocked2.txt", "x") + EntryBytes("file\\right-after.txt", "x") +
                Filler("f");
     },
     [](const std::string& target, const std::string&) {
         fs::create_directories(target + Native("/blocked.txt/kept"));
         fs::create_directories(target + Native("/blocked2.txt/kept"));
         WriteFile(target + Native("/file"), "a file among the folders");
     },
     false},
    {"an existing tree overwritten",
     [] { return Repeated([](const std::string& i) { return EntryBytes("old" + i, "new"); }); },
     [](const std::string& target, const std::string&) {
         for (int i = 0; i < 25; ++i) {
             WriteFile(target + Native("/old" + std::to_string(i)), "old");
             for (int j = 0; j < 40; j += 3)
                 WriteFile(target + Native("/fill" + std::to_string(i) + "/f" + std::to_string(j) +
                                           ".txt"),
                           "stale");
         }
     },
     false},
    {"links in the target",
     [] {
         return Repeated([](const std::string& i) {
             return EntryBytes("link" + i + ".txt", "new") +
                    EntryBytes("away" + i + "\\evil.txt", "evil") +
                    EntryBytes("away" + i + "\\again.txt", "evil");
         });
     },
     [](const std::string& target, const std::string& outside) {
         fs::create_directories(target);
         WriteFile(outside + "/victim", "victim");
         for (int i = 0; i < 25; ++i) {
             fs::create_symlink(outside + "/victim", target + "/link" + std::to_string(i) + ".txt");
             fs::create_directory_symlink(outside, target + "/away" + std::to_string(i));
         }
     },
     true},
    {"one name under other spellings, jobs apart in one folder",
     [] {
         std::string bytes;
         const char* spellings[] = {"d\\f", "d/f", "d\\.\\f"};
         for (int pass = 0; pass < 3; ++pass) {
             for (int i = 0; i < 10; ++i)
                 bytes += EntryBytes(spellings[pass] + std::to_string(i) + ".txt",
                                     "spelling " + std::to_string(pass));
             // More files of the folder than one hand-over takes.
             for (int i = 0; i < 150; ++i)
                 bytes += EntryBytes("d\\g" + std::to_string(pass) + "-" + std::to_string(i), "g");
         }
         return bytes;
     },
     NothingToPrepare, false},
};

RestoreRun RestoreCase(const DependentCase& c, unsigned threads) {
    ScratchDir dir;
    ScriptedUi ui;
    RecordedEvents events;
    const std::string target = dir / "out";
    const std::string outside = dir / "outside";
    fs::create_directories(outside);
    c.prepare(target, outside);
    const std::string archive = dir / "in.ezp";
    WriteFile(archive, c.archive());
    CekZipEngine engine(archive.c_str(), ModeShowMessages | ModeRelativePaths);
    ekzip::SetThreadCount(engine, threads);
    RestoreRun run;
    run.result = engine.Unzip(target.c_str());
    run.errors = engine.GetErrors();
    run.file_list = Texts(engine.GetFileList());
    std::vector<std::string> texts = ui.Texts();
    for (const RecordedEvents::Recorded& event : events.events)
        texts.push_back("event " + std::to_string(int(event.kind)) + " " + event.path + ": " +
                        event.reason);
    for (std::string text : texts) {
        // The scratch folder differs from run to run; the rest must not.
        for (size_t at; (at = text.find(dir.path())) != std::string::npos;)
            text.replace(at, dir.path().size(), "SCRATCH");
        run.messages.push_back(text);
    }
    for (std::string& path : run.file_list)
        path.replace(0, dir.path().size(), "SCRATCH");
    run.target = Snapshot(target, dir.path());
    run.outside = Snapshot(outside, dir.path());
    return run;
}

TEST(Threads, DependentEntriesComeOutAsOnOneThread) {
    for (const DependentCase& c : kDependentCases) {
        if (c.posix_only && !kPosix)
            continue; // folder links are a POSIX fixture
        const RestoreRun serial = RestoreCase(c, 1);
        ASSERT_FALSE(serial.target.empty()) << c.name;
        for (unsigned threads : {2u, 8u}) {
            const RestoreRun run = RestoreCase(c, threads);
            EXPECT_EQ(run.result, serial.result) << c.name << ", " << threads << " threads";
            EXPECT_EQ(run.errors, serial.errors) << c.name << ", " << threads << " threads";
            EXPECT_EQ(run.file_list, serial.file_list) << c.name << ", " << threads << " threads";
            EXPECT_EQ(run.messages, serial.messages) << c.name << ", " << threads << " threads";
            EXPECT_EQ(run.target, serial.target) << c.name << ", " << threads << " threads";
            EXPECT_EQ(run.outside, serial.outside) << c.name << ", " << threads << " threads";
        }
    }
}

// What the one-thread run of each case must show, so that the comparison
// above compares runs that exercise the rule.
TEST(Threads, DependentCasesRestoreAsTheRulesSay) {
    const RestoreRun dup = RestoreCase(kDependentCases[0], 1);
    EXPECT_EQ(dup.errors, 75); // every copy after the first
    EXPECT_NE(std::find(dup.target.begin(), dup.target.end(), "dup7.txt = first 7"),
              dup.target.end());
    const RestoreRun file_then_folder = RestoreCase(kDependentCases[1], 1);
    EXPECT_EQ(file_then_folder.errors, 25);
    const RestoreRun folder_then_file = RestoreCase(kDependentCases[2], 1);
    EXPECT_EQ(folder_then_file.errors, 25);
    const RestoreRun middle = RestoreCase(kDependentCases[3], 1);
    EXPECT_EQ(middle.result, 0);
    EXPECT_EQ(middle.errors, 5);
    EXPECT_NE(std::find(middle.target.begin(), middle.target.end(),
                        "big.bin = " + RandomBytes(3 * 1048576, 9)),
              middle.target.end());
    const RestoreRun overwritten = RestoreCase(kDependentCases[4], 1);
    EXPECT_EQ(overwritten.errors, 0);
    EXPECT_NE(std::find(overwritten.target.begin(), overwritten.target.end(), "old3 = new"),
              overwritten.target.end());
    if (kPosix) {
        const RestoreRun links = RestoreCase(kDependentCases[5], 1);
        EXPECT_EQ(links.errors, 50); // each entry below a folder link
        EXPECT_EQ(links.outside, std::vector<std::string>{"victim = victim"});
    }
    const RestoreRun spellings = RestoreCase(kDependentCases[6], 1);
    EXPECT_EQ(spellings.errors, 20); // each later spelling of the ten names
    EXPECT_NE(std::find(spellings.target.begin(), spellings.target.end(), "d/f3.txt = spelling 0"),
              spellings.target.end());
}

} // namespace
