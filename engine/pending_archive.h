// For a program that is told to stop while Zip runs: Zip writes the new
// archive under a temporary name beside the old one ("." + name + random
// part + ".ekzip-tmp") and renames it over the old one only when complete,
// so an interrupted run leaves the old archive as it was, and this removes
// the temporary file as well.
#pragma once

#include "../framework/ekzip_export.h"

namespace ekzip {

// Removes the temporary file of the Zip running now, or the files that
// Unzip is restoring now (never a file it did not make), if any; true when
// one was removed. Safe to call from a signal handler: it reads a fixed buffer
// and makes one system call (unlink, or DeleteFileA, which on Windows takes
// the file away once the process ends). The run itself cannot finish after
// this; end the process.
EKZIP_API bool RemovePendingArchive();

} // namespace ekzip
