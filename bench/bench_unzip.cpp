// Restoring and listing an archive of a few MiB of mixed files. Measures
// the reader from the archive to the restored files, and the listing, which
// reads only headers.
#include <ekzip/engine/ekzip_engine.h>

#include "bench/mixed_files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using ekzip::bench::MixedFiles;
using ekzip::bench::SharedFiles;

// The archive of the shared files, written once.
const std::string& SharedArchive() {
    static const std::string archive = [] {
        const MixedFiles& files = SharedFiles();
        CekZipEngine engine(CString(files.Archive()), ModeRelativePaths);
        for (const std::string& path : files.paths())
            engine.GetFileList().AddTail(path.c_str());
        engine.Zip();
        return files.Archive();
    }();
    return archive;
}

// Over the tree the first round restored: every file replaces one.
void BM_UnzipMixedFiles(benchmark::State& state) {
    const std::string& archive = SharedArchive();
    const std::string target = (std::filesystem::path(archive).parent_path() / "restored").string();
    for (auto _ : state) {
        CekZipEngine engine(CString(archive), ModeRelativePaths);
        benchmark::DoNotOptimize(engine.Unzip(CString(target)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SharedFiles().bytes()));
}
BENCHMARK(BM_UnzipMixedFiles)->Unit(benchmark::kMillisecond);

// Into an empty folder: every file is new.
void BM_UnzipMixedFilesIntoEmptyFolder(benchmark::State& state) {
    const std::string& archive = SharedArchive();
    const std::string target = (std::filesystem::path(archive).parent_path() / "fresh").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target);
        state.ResumeTiming();
        CekZipEngine engine(CString(archive), ModeRelativePaths);
        benchmark::DoNotOptimize(engine.Unzip(CString(target)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SharedFiles().bytes()));
}
BENCHMARK(BM_UnzipMixedFilesIntoEmptyFolder)->Unit(benchmark::kMillisecond);

void BM_ListMixedFiles(benchmark::State& state) {
    const std::string& archive = SharedArchive();
    for (auto _ : state) {
        CekZipEngine engine(CString(archive), 0);
        CList<CekZipFileAttribute, CekZipFileAttribute&> records;
        benchmark::DoNotOptimize(engine.GetZipFileAttributes(records));
    }
}
BENCHMARK(BM_ListMixedFiles)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
