// Restoring with payloads inflated side by side, through the in-order entry
// reader: every entry reaches the restorer on the calling thread in archive
// order, so files, messages, Errors and FileList come out as the one-thread
// walk makes them.
#pragma once

#include "base/worker_pool.h"
#include "format/archive_reader.h"
#include "unpacking/entry_restorer.h"

#include <functional>
#include <memory>

namespace ekzip::unpacking {

// The workers of a restore on threads in all, the calling thread counted,
// shared by the inflating and the writing of files within one cap on the
// bytes they hold. The restorer that writes on them is made first, so that
// its files are written before more are inflated.
std::unique_ptr<base::WorkerPool> RestoreWorkers(unsigned threads);

// Walks the archive as DoUnzip2's own loop does and returns how the walk
// ended (kEntry when it ended after an entry); header then holds the last
// header read. after_entry runs after each entry the restorer took.
format::HeaderRead RestoreInParallel(format::ArchiveReader& reader, uint64_t archive_size,
                                     EntryRestorer& restorer, base::WorkerPool& workers,
                                     format::EntryHeader& header,
                                     const std::function<void()>& after_entry);

} // namespace ekzip::unpacking
