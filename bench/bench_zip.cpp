// Packing a few MiB of mixed files with Zip. Measures the writer from the
// listed paths to the finished archive, replacing the archive of the run
// before: without (sync:0) and with (sync:1) ModeSyncArchive, which puts
// the archive on the disk before the rename; the difference is what
// syncing costs. Many tiny files, on 1 and 4 threads, show what the writer
// spends on each file besides its bytes: its opening, its state and
// identity, its hand-over to a worker.
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>

#include "bench/mixed_files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using ekzip::bench::MixedFiles;
using ekzip::bench::SharedFiles;
namespace fs = std::filesystem;

void BM_ZipMixedFiles(benchmark::State& state) {
    const MixedFiles& files = SharedFiles();
    const int mode = ModeRelativePaths | (state.range(0) ? ModeSyncArchive : 0);
    for (auto _ : state) {
        CekZipEngine engine(CString(files.Archive()), mode);
        for (const std::string& path : files.paths())
            engine.GetFileList().AddTail(path.c_str());
        benchmark::DoNotOptimize(engine.Zip());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.bytes()));
}
BENCHMARK(BM_ZipMixedFiles)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Files of a few hundred bytes, made once for the process.
class TinyFiles {
public:
    TinyFiles() {
        root_ = fs::temp_directory_path() /
                ("ekzip-bench-tiny-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
        std::mt19937 generator(7);
        for (int i = 0; i < 4000; ++i) {
            fs::path path = root_ / ("f" + std::to_string(i) + ".txt");
            ekzip::bench::WriteBytes(path, ekzip::bench::TextLike(200 + i % 300, generator));
            paths_.push_back(path.string());
        }
    }
    ~TinyFiles() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const std::vector<std::string>& paths() const { return paths_; }
    std::string Archive() const {
        return (root_.parent_path() / (root_.filename().string() + ".ezp")).string();
    }

private:
    fs::path root_;
    std::vector<std::string> paths_;
};

void BM_ZipTinyFiles(benchmark::State& state) {
    static TinyFiles files;
    for (auto _ : state) {
        CekZipEngine engine(CString(files.Archive()), ModeRelativePaths);
        ekzip::SetThreadCount(engine, static_cast<unsigned>(state.range(0)));
        for (const std::string& path : files.paths())
            engine.GetFileList().AddTail(path.c_str());
        benchmark::DoNotOptimize(engine.Zip());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.paths().size()));
}
BENCHMARK(BM_ZipTinyFiles)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
