/*
 * Drives the engine for tests: one helper appends the caller's paths to a new engine's file list
 * and zips it, the other splits an archive file into raw entries.
 */
#include "support/zip_run.h"

#include "support/scratch.h"
#include <ekzip/engine/ekzip_engine.h>

namespace ekzip::testing {

int ZipPaths(const std::string& archive, int mode, const std::vector<std::string>& paths) {
    CekZipEngine engine(CString(archive), mode);
    for (const std::string& path : paths)
        engine.GetFileList().AddTail(path.c_str());
    return engine.Zip();
}

std::vector<RawEntry> ReadRawArchiveFile(const std::string& path, bool keep_data) {
    return ReadRawArchive(ReadFile(path), keep_data);
}

} // namespace ekzip::testing
