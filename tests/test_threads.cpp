// Work side by side: whatever the number of threads, the same archive byte
// for byte, and the same restored files.
#include "engine/ekzip_engine.h"
#include "engine/engine_options.h"
#include "platform/platform.h"

#include "support/scratch.h"
#include "support/scripted_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ekzip::testing;

namespace {

// Small and large, compressible and not, empty, and files of several chunks.
void MakeMixedTree(const ScratchDir& dir) {
    WriteFile(dir / "tree/empty.txt", "");
    WriteFile(dir / "tree/tiny.txt", "sixteen bytes!!\n");
    for (int i = 0; i < 40; ++i)
        WriteFile(dir / ("tree/many/f" + std::to_string(i) + ".txt"),
                  std::string(100 + i * 997, char('a' + i % 26)));
    WriteFile(dir / "tree/random.bin", RandomBytes(3 * 1048576 + 12345, 5));
    WriteFile(dir / "tree/text.log", std::string(2 * 1048576, 'x') + RandomBytes(70000, 6));
    WriteFile(dir / "tree/exactly-one-chunk.bin", RandomBytes(1048576, 7));
}

std::string ZipWithThreads(const ScratchDir& dir, unsigned threads) {
    std::string archive = dir / ("t" + std::to_string(threads) + ".ekz");
    CekZipEngine engine(archive.c_str(), ModeRelativePaths);
    ekzip::SetThreadCount(engine, threads);
    std::string folder = dir / "tree";
    engine.AddFile(CString((folder + ekzip::platform::kPathSeparator).c_str()), 1);
    EXPECT_EQ(engine.Zip(), 1);
    return ReadFile(archive);
}

TEST(Threads, ArchiveIsByteForByteTheSameForAnyThreadCount) {
    ScratchDir dir;
    ScriptedUi ui;
    MakeMixedTree(dir);
    const std::string serial = ZipWithThreads(dir, 1);
    ASSERT_GT(serial.size(), 4u * 1048576);
    for (unsigned threads : {2u, 7u, 16u})
        EXPECT_TRUE(ZipWithThreads(dir, threads) == serial) << threads << " threads";
}

TEST(Threads, RestoredTreeIsTheSameForAnyThreadCount) {
    ScratchDir dir;
    ScriptedUi ui;
    MakeMixedTree(dir);
    ZipWithThreads(dir, 1);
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
