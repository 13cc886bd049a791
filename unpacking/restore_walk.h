// A restore's walk of the archive: every entry reaches the restorer on the
// calling thread in archive order, its payload inflated on the run's
// workers when it has some, so files, messages, Errors and FileList come
// out the same for any number of threads.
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

// Walks the archive into the restorer, on workers when given (null: on the
// calling thread alone), and returns how the walk ended (kEntry when it
// ended after an entry); header then holds the last header read.
// after_entry runs after each entry the restorer took.
format::HeaderRead RestoreEntries(format::ArchiveReader& reader, uint64_t archive_size,
                                  EntryRestorer& restorer, base::WorkerPool* workers,
                                  format::EntryHeader& header,
                                  const std::function<void()>& after_entry);

} // namespace ekzip::unpacking
