// Packs a list of paths with a fresh engine, the way the writer's tests do,
// putting the paths straight into the file list.
#pragma once

#include "support/raw_archive.h"

#include <string>
#include <vector>

namespace ekzip::testing {

// Zip's result for an engine of the archive path and mode, the paths in
// FileList in order.
int ZipPaths(const std::string& archive, int mode, const std::vector<std::string>& paths);

// The raw entries of the archive file at path.
std::vector<RawEntry> ReadRawArchiveFile(const std::string& path, bool keep_data = true);

} // namespace ekzip::testing
