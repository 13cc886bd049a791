// Reading an archive's entries in order while their payloads are inflated
// side by side: the calling thread walks the headers, workers read and
// inflate each payload that the format inflates whole, and every entry
// reaches its taker on the calling thread in archive order, so that whatever
// the taker makes of them comes out as the one-thread walk makes it.
#pragma once

#include "base/worker_pool.h"
#include "format/archive_reader.h"
#include "format/entry_inflater.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ekzip::reading {

// What a taker makes of entries from their headers alone. The walk has the
// notes made on its workers, a run of consecutive entries at a time, so
// that the calling thread is left only what needs archive order.
class EntryNotes {
public:
    virtual ~EntryNotes() = default;
    // Notes the next entry of the run.
    virtual void Add(const format::EntryHeader& header) = 0;
    // Forgets every entry noted, keeping the room, for another run.
    virtual void Clear() = 0;
};

// What a reader of the archive does with each entry, on the calling thread.
// Both calls return false when reading cannot go on; nothing after that
// entry is handed on.
class EntryTaker {
public:
    virtual ~EntryTaker() = default;
    // Empty notes for a run of entries to come, or null when the taker keeps
    // none; one worker fills them.
    virtual std::unique_ptr<EntryNotes> NewNotes() const { return nullptr; }
    // An entry whose payload's outcome is settled: read whole and inflated,
    // found impossible, or empty. bytes holds the inflated file part when
    // the outcome is exact and the walk keeps bytes; remaining is the
    // archive's bytes after the entry's header. notes are those of the
    // entry's run (null without notes), in which note is its place.
    virtual bool TakeSettled(const format::EntryHeader& header, uint64_t remaining,
                             const format::InflateOutcome& outcome, const unsigned char* bytes,
                             size_t count, const EntryNotes* notes, size_t note) = 0;
    // An entry too large to be held whole, taken in its turn after all
    // before it: its payload comes next from reader.
    virtual bool TakeInPlace(format::ArchiveReader& reader, const format::EntryHeader& header,
                             uint64_t remaining) = 0;
};

struct EntryWalk {
    unsigned threads = 1; // in all, the calling thread counted
    // The run's workers, shared with its other stages, in place of threads
    // of the walk's own; null: the walk has its own.
    base::WorkerPool* workers = nullptr;
    uint64_t archive_end = 0; // the walk stops after an entry that ends here
    bool keep_bytes = false;  // whether the taker wants the inflated bytes
};

// Walks the entries from the reader's position and returns how the walk
// ended: kEntry when it ended after an entry (the end of the archive, or a
// taker that cannot go on), else the header read that ended it, which
// header then holds.
format::HeaderRead ReadEntriesInOrder(format::ArchiveReader& reader, const EntryWalk& walk,
                                      EntryTaker& taker, format::EntryHeader& header);

} // namespace ekzip::reading
