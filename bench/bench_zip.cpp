// Packing a few MiB of mixed files with Zip. Measures the writer from the
// listed paths to the finished archive, replacing the archive of the run
// before: without (sync:0) and with (sync:1) ModeSyncArchive, which puts
// the archive on the disk before the rename; the difference is what
// syncing costs.
#include "engine/ekzip_engine.h"

#include "bench/mixed_files.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using ekzip::bench::MixedFiles;
using ekzip::bench::SharedFiles;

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

} // namespace

BENCHMARK_MAIN();
