// For a program that is told to stop while Zip runs: Zip writes the new
// archive under a temporary name beside the old one ("." + name + random
// part + ".ekzip-tmp") and renames it over the old one only when complete,
// so an interrupted run leaves the old archive as it was, and this removes
// the temporary file as well.
#pragma once

#include "../framework/ekzip_export.h"

namespace ekzip {

// Removes the temporary files of every Zip and Unzip running now in this
// process, on any thread (never a file they did not make, nor a file under
// its final name), if any; true when one was removed. A new file that Linux
// keeps unnamed until it is whole needs no removal. Safe to call from a
// signal handler: it walks a list without locks and checks and removes each
// file with a system call or two (fstatat and unlinkat, or DeleteFileA,
// which on Windows takes the file away once the process ends). The runs
// cannot finish after this; end the process.
EKZIP_API bool RemovePendingArchive();

} // namespace ekzip
