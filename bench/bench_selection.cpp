// Selecting a folder tree of 100,000 files with AddFile, against the walk
// alone: membership tests must not make selection grow faster than the walk.
#include <ekzip/engine/ekzip_engine.h>

#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

// A tree of kFolders folders with kFilesPerFolder empty files each, made
// once for the whole run and removed at its end.
class Tree {
public:
    Tree() {
        root_ =
            fs::temp_directory_path() / ("ekzip-bench-" + std::to_string(std::random_device{}()));
        for (int folder = 0; folder < kFolders; ++folder) {
            fs::path dir = root_ / ("folder" + std::to_string(folder));
            fs::create_directories(dir);
            for (int file = 0; file < kFilesPerFolder; ++file)
                std::ofstream(dir / ("file" + std::to_string(file) + ".dat"));
        }
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string Root() const { return root_.string(); }

private:
    fs::path root_;
};

const Tree& SharedTree() {
    static Tree tree;
    return tree;
}

class BenchEngine : public CekZipEngine {
public:
    using CekZipEngine::WalkFolder;
};

void BM_WalkOnly(benchmark::State& state) {
    const std::string root = SharedTree().Root();
    for (auto _ : state) {
        BenchEngine engine;
        CStringList found;
        engine.WalkFolder(root, found, "", 1);
        if (found.GetCount() != kFolders * kFilesPerFolder)
            state.SkipWithError("the walk missed files");
        benchmark::DoNotOptimize(found.GetCount());
    }
}
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond);

void BM_AddFolderTree(benchmark::State& state) {
    const std::string root = SharedTree().Root() + ekzip::platform::kPathSeparator;
    for (auto _ : state) {
        CekZipEngine engine;
        engine.AddFile(CString(root), 1);
        if (engine.GetFilesCount() != kFolders * kFilesPerFolder)
            state.SkipWithError("the selection missed files");
        benchmark::DoNotOptimize(engine.GetFilesCount());
    }
}
BENCHMARK(BM_AddFolderTree)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
