// The one walk over an archive's entries, shared by every reader: the
// calling thread reads the headers and decides where the walk ends; each
// payload is passed over, read by the taker in its turn, or read and
// inflated on the run's workers; and every entry reaches its taker on the
// calling thread in archive order, so that whatever the taker makes of them
// is the same for any number of threads.
#pragma once

#include "base/worker_pool.h"
#include "format/archive_reader.h"
#include "format/entry_inflater.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ekzip::reading {

// What a taker works out from the headers of a run of consecutive entries,
// on a worker, so that the calling thread is left only what needs archive
// order.
class HeaderAnalysis {
public:
    virtual ~HeaderAnalysis() = default;
    // Analyses the next entry of the run.
    virtual void Add(const format::EntryHeader& header) = 0;
    // Forgets every entry analysed, keeping the room, for another run.
    virtual void Clear() = 0;
};

// What a reader of the archive does with each entry, on the calling thread
// unless it says otherwise. Both calls return false when the taker cannot
// go on; nothing after that entry is handed on.
class EntryTaker {
public:
    virtual ~EntryTaker() = default;
    // Whether TakeWithOutcome may run on a worker, for a run of entries
    // the workers analysed, so that the calling thread walks on meanwhile:
    // still one call at a time and in archive order, each call's effects
    // seen by the next, and everything done before the walk returns.
    virtual bool TakesOnWorkers() const { return false; }
    // An empty analysis for a run of entries to come, or null when the taker
    // makes none; one worker fills it.
    virtual std::unique_ptr<HeaderAnalysis> NewAnalysis() const { return nullptr; }
    // An entry whose payload's outcome the walk knows: empty, found
    // impossible or cut short from its header, or read whole and inflated
    // on a worker. With payloads passed over, the outcome only says whether
    // the payload is cut short. bytes holds the inflated file part when the
    // outcome is exact and the walk keeps bytes; remaining is the archive's
    // bytes after the entry's header. analysis is that of the entry's run,
    // in which index is the entry's place; null when the entry was not
    // analysed ahead.
    virtual bool TakeWithOutcome(const format::EntryHeader& header, uint64_t remaining,
                                 const format::InflateOutcome& outcome, const unsigned char* bytes,
                                 size_t count, const HeaderAnalysis* analysis, size_t index) = 0;
    // An entry whose payload the taker reads itself, in its turn after all
    // before it: the payload comes next from reader, both numbers are not 0
    // and the payload lies within the archive. On one thread every such
    // entry comes here; on several, those too large to be held whole.
    virtual bool TakeFromReader(format::ArchiveReader& reader, const format::EntryHeader& header,
                                uint64_t remaining) = 0;
};

// The taker of a walk that skips payloads, to which only TakeWithOutcome
// comes.
class HeaderTaker : public EntryTaker {
public:
    bool TakeFromReader(format::ArchiveReader&, const format::EntryHeader&, uint64_t) final {
        return true;
    }
};

struct EntryWalk {
    // In all, the calling thread counted: 1 takes every payload in its turn
    // on the calling thread, more read and inflate them on workers.
    unsigned threads = 1;
    // The run's workers, shared with its other stages, in place of threads
    // of the walk's own; null: the walk has its own when threads is above 1.
    base::WorkerPool* workers = nullptr;
    uint64_t archive_end = 0;   // the walk stops after an entry that ends here
    bool keep_bytes = false;    // whether the taker wants the inflated bytes
    bool skip_payloads = false; // headers only: no payload is read
};

// Walks the entries from the reader's position and returns how the walk
// ended: kEntry when it ended after an entry (the end of the archive, a
// payload cut short, or a taker that cannot go on), else the header read
// that ended it (the format's header rule, a read error, the end of the
// file), which header then holds.
format::HeaderRead WalkEntries(format::ArchiveReader& reader, const EntryWalk& walk,
                               EntryTaker& taker, format::EntryHeader& header);

} // namespace ekzip::reading
