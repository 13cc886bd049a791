#include "unpacking/restore_walk.h"

#include "reading/entry_walk.h"

namespace ekzip::unpacking {

namespace {

// Inflated bytes waiting for their turn and files waiting to be written, at
// most, together.
constexpr size_t kBytesInFlight = 24u << 20;

// Hands each entry, in archive order, to the restorer.
class RestoringTaker : public reading::EntryTaker {
public:
    RestoringTaker(const format::ArchiveReader& reader, EntryRestorer& restorer,
                   const std::function<void()>& after_entry)
        : reader_(reader), restorer_(restorer), after_entry_(after_entry) {}

    bool TakeWithOutcome(const format::EntryHeader& header, uint64_t remaining,
                         const format::InflateOutcome& outcome, const unsigned char* bytes,
                         size_t count, const reading::HeaderAnalysis*, size_t) override {
        // A worker short of memory for the whole entry wrote nothing of it:
        // this thread reads it again from the archive as one thread would,
        // with its own buffers, so that it fails only where one thread would.
        bool wants_more =
            outcome.status == format::InflateStatus::kNoMemory
                ? restorer_.RestoreFromArchiveAt(reader_, reader_.Length() - remaining, header)
                : restorer_.RestoreWithOutcome(header, outcome, bytes, count);
        after_entry_();
        return wants_more;
    }

    bool TakeFromReader(format::ArchiveReader& reader, const format::EntryHeader& header,
                        uint64_t) override {
        bool wants_more = restorer_.RestoreFromReader(reader, header);
        after_entry_();
        return wants_more;
    }

private:
    const format::ArchiveReader& reader_;
    EntryRestorer& restorer_;
    const std::function<void()>& after_entry_;
};

} // namespace

std::unique_ptr<base::WorkerPool> RestoreWorkers(unsigned threads) {
    return std::make_unique<base::WorkerPool>(threads, kBytesInFlight);
}

format::HeaderRead RestoreEntries(format::ArchiveReader& reader, uint64_t archive_size,
                                  EntryRestorer& restorer, base::WorkerPool* workers,
                                  format::EntryHeader& header,
                                  const std::function<void()>& after_entry) {
    RestoringTaker taker(reader, restorer, after_entry);
    reading::EntryWalk walk;
    walk.workers = workers;
    walk.archive_end = archive_size;
    walk.keep_bytes = true;
    return reading::WalkEntries(reader, walk, taker, header);
}

} // namespace ekzip::unpacking
