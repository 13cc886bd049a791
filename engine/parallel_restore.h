// Restoring with payloads inflated side by side, through the in-order entry
// reader: every entry reaches the restorer on the calling thread in archive
// order, so files, messages, Errors and FileList come out as the one-thread
// walk makes them.
#pragma once

#include "engine/entry_restorer.h"
#include "format/archive_reader.h"

#include <functional>

namespace ekzip::engine {

// Walks the archive as DoUnzip2's own loop does and returns how the walk
// ended (kEntry when it ended after an entry); header then holds the last
// header read. after_entry runs after each entry the restorer took.
format::HeaderRead RestoreInParallel(format::ArchiveReader& reader, uint64_t archive_size,
                                     EntryRestorer& restorer, unsigned threads,
                                     format::EntryHeader& header,
                                     const std::function<void()>& after_entry);

} // namespace ekzip::engine
