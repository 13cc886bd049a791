// Packing a few MiB of mixed files with Zip. Measures the writer from the
// listed paths to the finished archive, replacing the archive of the run
// before: with the archive put on the disk before the rename, as always
// (sync:1), and without (sync:0), which is what syncing costs.
#include "engine/ekzip_engine.h"

#include "bench/mixed_files.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using ekzip::bench::MixedFiles;
using ekzip::bench::SharedFiles;

void BM_ZipMixedFiles(benchmark::State& state) {
    const MixedFiles& files = SharedFiles();
    ekzip::platform::SetReplacementSyncForTesting(state.range(0) != 0);
    for (auto _ : state) {
        CekZipEngine engine(CString(files.Archive()), ModeRelativePaths);
        for (const std::string& path : files.paths())
            engine.GetFileList().AddTail(path.c_str());
        benchmark::DoNotOptimize(engine.Zip());
    }
    ekzip::platform::SetReplacementSyncForTesting(true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.bytes()));
}
BENCHMARK(BM_ZipMixedFiles)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
