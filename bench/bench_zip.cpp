// Packing a few MiB of mixed files with Zip. Measures the writer from the
// listed paths to the finished archive.
#include "engine/ekzip_engine.h"

#include "bench/mixed_files.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using ekzip::bench::MixedFiles;
using ekzip::bench::SharedFiles;

void BM_ZipMixedFiles(benchmark::State& state) {
    const MixedFiles& files = SharedFiles();
    for (auto _ : state) {
        CekZipEngine engine(CString(files.Archive()), ModeRelativePaths);
        for (const std::string& path : files.paths())
            engine.GetFileList().AddTail(path.c_str());
        benchmark::DoNotOptimize(engine.Zip());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.bytes()));
}
BENCHMARK(BM_ZipMixedFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
