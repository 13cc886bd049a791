// Work side by side: whatever the number of threads, the same archive byte
// for byte, the same messages, events and progress in the same order, and
// the same restored files.
#include "engine/ekzip_engine.h"
#include "engine/engine_options.h"
#include "framework/events.h"
#include "platform/platform.h"

#include "support/scratch.h"
#include "support/scripted_ui.h"
#include "support/test_hooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

// Keeps a file open for reading, denying others the right to write.
class Holder {
public:
    explicit Holder(const std::string& path) {
        platform::FileError error;
        file_ = platform::OpenFile(path, platform::Access::kRead, platform::Share::kDenyWrite,
                                   platform::Creation::kOpenExisting, error);
    }
    ~Holder() { platform::CloseFile(file_); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    platform::FileHandle file_;
};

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
}

struct ZipRun {
    int result = 0;
    std::string archive;
    std::vector<std::string> seen;
};

ZipRun ZipWithThreads(const ScratchDir& dir, unsigned threads, int mode, bool troubles) {
    Transcript ui;
    std::string archive = dir / ("t" + std::to_string(threads) + ".ekz");
    CekZipEngine engine(archive.c_str(), mode);
    ekzip::SetThreadCount(engine, threads);
    engine.AddFile(CString((dir / "tree" + platform::kPathSeparator).c_str()), 1);
    ZipRun run;
    if (troubles) {
        std::error_code ignored;
        fs::remove(dir / "tree/vanished.txt", ignored);
        OpenFailure refused(dir / "tree/refused.txt", 5);
        Holder small(dir / ("tree/held/" + HeldName(dir, ".txt")));
        Holder large(dir / ("tree/held/" + HeldName(dir, ".bin")));
        run.result = engine.Zip();
        WriteFile(dir / "tree/vanished.txt", "gone before the run");
    } else {
        run.result = engine.Zip();
    }
    run.archive = FileExists(archive) ? ReadFile(archive) : "";
    run.seen = ui.lines;
    return run;
}

TEST(Threads, ArchiveIsByteForByteTheSameForAnyThreadCount) {
    ScratchDir dir;
    ScriptedUi ui;
    MakeMixedTree(dir);
    const ZipRun serial = ZipWithThreads(dir, 1, ModeRelativePaths, false);
    ASSERT_GT(serial.archive.size(), 4u * MiB);
    for (unsigned threads : {2u, 7u, 16u})
        EXPECT_TRUE(ZipWithThreads(dir, threads, ModeRelativePaths, false).archive ==
                    serial.archive)
            << threads << " threads";
}

TEST(Threads, HostSeesTheSameRunForAnyThreadCount) {
    for (int mode : {ModeRelativePaths | ModeShowMessages,
                     ModeRelativePaths | ModeShowMessages | ModeCopyLocked}) {
        SCOPED_TRACE(mode);
        ScratchDir dir;
        MakeMixedTree(dir);
        AddTroubles(dir);
        const ZipRun serial = ZipWithThreads(dir, 1, mode, true);
        ASSERT_EQ(serial.result, 1);
        for (unsigned threads : {2u, 7u, 16u}) {
            SCOPED_TRACE(threads);
            const ZipRun run = ZipWithThreads(dir, threads, mode, true);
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

TEST(Threads, ShortMemoryEndsOrCutsTheRunAtTheSameFile) {
    struct Case {
        size_t ceiling;
        int result;
    };
    const Case cases[] = {
        {1000, 0},            // no block for the second file: the run gives up there
        {524288 + 524820, 1}, // a block of half a chunk: the large file is cut smaller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ceiling);
        ScratchDir dir;
        WriteFile(dir / "tree/a-small.txt", "fits under every ceiling");
        WriteFile(dir / "tree/b-large.bin", RandomBytes(600 * 1024, 10));
        WriteFile(dir / "tree/c-after.txt", std::string(3000, 'c'));
        AllocationLimit ceiling(c.ceiling);
        const ZipRun serial = ZipWithThreads(dir, 1, ModeRelativePaths | ModeShowMessages, false);
        ASSERT_EQ(serial.result, c.result);
        for (unsigned threads : {2u, 16u}) {
            SCOPED_TRACE(threads);
            const ZipRun run =
                ZipWithThreads(dir, threads, ModeRelativePaths | ModeShowMessages, false);
            EXPECT_EQ(run.result, serial.result);
            EXPECT_TRUE(run.archive == serial.archive);
            EXPECT_EQ(run.seen, serial.seen);
        }
    }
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

} // namespace
