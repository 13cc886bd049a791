#include "reading/entry_walk.h"

#include "base/ordered_pipeline.h"
#include "format/inflate_buffer.h"
#include "format/payload_bounds.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ekzip::reading {

namespace {

// On threads, the calling thread only walks headers; workers read the payloads
// themselves, a batch of consecutive entries at a time, with positioned
// reads of the archive. A batch is handed over once it weighs this much
// (payload bytes to read and inflated bytes kept), its names take this
// much, or it holds this many entries, so that a run of small files costs
// one hand-over, not one each: each hand-over may wake a worker, and on a
// tree of tiny files the wake-ups are a good part of the calling thread's
// time.
constexpr size_t kBatchWeight = 256u << 10;
constexpr size_t kBatchEntries = 1024;
// A batch of several entries stays within this weight, and one entry alone
// reads at most kWholePayloadLimit, so each worker's read buffer stays
// within it too.
constexpr size_t kMaxBatchWeight = format::kWholePayloadLimit;
// Work in flight at most: the batches' weights and their headers. Inflated
// bytes kept for the taker are real memory, payloads still to read are not,
// so a walk that keeps bytes holds less in flight, and one that keeps none
// counts only its headers and analyses: it walks on past large payloads being
// inflated to the small entries behind them.
constexpr size_t kBytesInFlight = 24u << 20;
constexpr size_t kBytesInFlightKept = 16u << 20;
// What a batch counts for besides its weight and its headers.
constexpr size_t kJobFloor = 4096;
// What a taker's analysis counts for at most, by the names and the entries
// analysed (verify's: a place key no longer than the name, where each of
// its folders ends, and a few numbers for each entry).
constexpr size_t kAnalysisPerNameByte = 3;
constexpr size_t kAnalysisPerEntry = 128;
// Spare output buffers kept for later batches, at most.
constexpr size_t kSpareBytes = 4u << 20;
// Delivered batches kept for later ones, at most, with the room of their
// entries' names up to this length each: a run reuses them instead of
// allocating every name anew (the room of a few thousand entries in all).
constexpr size_t kSpareBatches = 8;
constexpr size_t kSpareNameRoom = 256;

struct WalkedEntry {
    format::EntryHeader header;
    uint64_t remaining = 0;  // the archive's bytes after the header
    uint64_t payload_at = 0; // where the payload starts in the archive
    bool inflate = false;    // false: the outcome was settled when it was read
    format::InflateOutcome outcome;
    size_t bytes_at = 0; // its inflated bytes within the batch's bytes
    size_t bytes_count = 0;

    // Readies the entry whose header was just read into it.
    void Start() {
        inflate = false;
        outcome = format::InflateOutcome();
        bytes_at = 0;
        bytes_count = 0;
    }
};

struct Batch {
    // The batch's entries are the first count; any after them are left from
    // an earlier batch, for the room of their names.
    std::vector<WalkedEntry> entries;
    size_t count = 0;
    // The archive bytes that the payloads to inflate lie in.
    uint64_t span_start = 0;
    uint64_t span_end = 0;
    size_t kept = 0; // inflated bytes the taker will get
    size_t names = 0;
    std::vector<unsigned char> bytes;
    std::unique_ptr<HeaderAnalysis> analysis; // the taker's, filled on the worker

    bool Inflates() const { return span_end > span_start; }
    size_t Weight() const { return size_t(span_end - span_start) + kept; }
    size_t Cost(bool keep_bytes) const {
        const size_t analysis_bytes =
            analysis ? kAnalysisPerNameByte * names + kAnalysisPerEntry * count : 0;
        return kJobFloor + (keep_bytes ? Weight() : 0) + names +
               entries.capacity() * sizeof(WalkedEntry) + analysis_bytes;
    }
};

struct WorkerBuffers {
    format::InflateBuffer payloads;
    format::InflateBuffer inflated;
};

void InflateOne(WalkedEntry& entry, const unsigned char* payload, format::InflateBuffer& inflated,
                std::vector<unsigned char>& bytes, bool keep_bytes) {
    const size_t start = bytes.size();
    try {
        entry.outcome = format::InflatePayload(
            payload, entry.header, inflated, [&](const unsigned char* block, size_t count) {
                if (keep_bytes)
                    bytes.insert(bytes.end(), block, block + count);
                return true;
            });
    } catch (const std::bad_alloc&) {
        entry.outcome = format::InflateOutcome();
        entry.outcome.status = format::InflateStatus::kNoMemory;
    }
    if (entry.outcome.status != format::InflateStatus::kExact)
        bytes.resize(start);
    entry.bytes_at = start;
    entry.bytes_count = bytes.size() - start;
}

void AnalyseBatch(Batch& batch) {
    if (batch.analysis)
        for (size_t i = 0; i < batch.count; ++i)
            batch.analysis->Add(batch.entries[i].header);
}

// A worker's part: reads the batch's span at once and inflates each payload
// in it. Without room for the span, each payload is read alone, so that an
// entry lacks memory exactly when one thread would lack it.
void InflateBatch(Batch& batch, WorkerBuffers& buffers, const format::ArchiveReader& reader,
                  bool keep_bytes) {
    if (!batch.Inflates())
        return;
    const size_t span = size_t(batch.span_end - batch.span_start);
    const bool whole_span = buffers.payloads.Reserve(uint32_t(span));
    const size_t span_read =
        whole_span ? reader.ReadAt(batch.span_start, buffers.payloads.data(), span) : 0;
    for (size_t i = 0; i < batch.count; ++i) {
        WalkedEntry& entry = batch.entries[i];
        if (!entry.inflate)
            continue;
        const uint32_t length = entry.header.compressed_length;
        const unsigned char* payload = nullptr;
        if (whole_span) {
            const size_t offset = size_t(entry.payload_at - batch.span_start);
            if (offset + length <= span_read)
                payload = buffers.payloads.data() + offset;
        } else if (!buffers.payloads.Reserve(length)) {
            entry.outcome.status = format::InflateStatus::kNoMemory;
            continue;
        } else if (reader.ReadAt(entry.payload_at, buffers.payloads.data(), length) == length) {
            payload = buffers.payloads.data();
        }
        if (!payload) {
            entry.outcome = format::PayloadShortfall(reader); // a read failed, or the file shrank
            continue;
        }
        InflateOne(entry, payload, buffers.inflated, batch.bytes, keep_bytes);
    }
}

// Settles what the header alone settles: an empty entry, a payload that
// runs past the end of the archive (the walk ends after it), or one that
// cannot inflate to its length. True when the payload is left to be read
// and inflated. With payloads skipped, only a payload cut short is told.
bool SettleByHeader(WalkedEntry& entry, bool skip_payloads) {
    const format::EntryHeader& header = entry.header;
    if (header.length == 0)
        return false;
    switch (format::CheckPayloadBacking(header.length, header.compressed_length, entry.remaining)) {
    case format::PayloadBacking::kPayloadCutShort:
        entry.outcome.status = format::InflateStatus::kCutShort;
        return false;
    case format::PayloadBacking::kLengthTooLarge:
        if (!skip_payloads)
            entry.outcome.status = format::InflateStatus::kUnbacked;
        return false;
    case format::PayloadBacking::kBacked:
        break;
    }
    return !skip_payloads;
}

// A delivered batch made ready for new entries, its names' room kept up to
// kSpareNameRoom each.
void Recycle(Batch& batch) {
    for (size_t i = 0; i < batch.count; ++i)
        if (batch.entries[i].header.name.capacity() > kSpareNameRoom)
            batch.entries[i].header.name = std::string();
    batch.count = 0;
    batch.span_start = 0;
    batch.span_end = 0;
    batch.kept = 0;
    batch.names = 0;
    batch.bytes = std::vector<unsigned char>();
    if (batch.analysis)
        batch.analysis->Clear();
}

// Adds the entry to the batch; false when the batch must go first, as the
// entry would make it pass its greatest weight. entry then holds a spare
// entry of the batch, whose name's room serves the next header.
bool AddToBatch(Batch& batch, WalkedEntry& entry, bool keep_bytes) {
    uint64_t start = batch.span_start;
    uint64_t end = batch.span_end;
    size_t kept = batch.kept;
    if (entry.inflate) {
        const uint64_t payload_end = entry.payload_at + entry.header.compressed_length;
        if (!batch.Inflates())
            start = entry.payload_at;
        end = payload_end;
        if (keep_bytes)
            kept += entry.header.length;
    }
    if (batch.count != 0 && size_t(end - start) + kept > kMaxBatchWeight)
        return false;
    batch.span_start = start;
    batch.span_end = end;
    batch.kept = kept;
    batch.names += entry.header.name.size();
    if (batch.count < batch.entries.size())
        std::swap(batch.entries[batch.count], entry);
    else
        batch.entries.push_back(std::move(entry));
    ++batch.count;
    return true;
}

// Entries handed to workers a batch at a time and delivered to the taker
// in archive order: on the calling thread, or, for a taker that allows it,
// by one worker at a time, batch after batch.
class PayloadPipeline {
public:
    PayloadPipeline(const format::ArchiveReader& reader, const EntryWalk& walk, EntryTaker& taker,
                    std::atomic<bool>& taker_wants_more)
        : keep_bytes_(walk.keep_bytes), taker_(taker), taker_wants_more_(taker_wants_more),
          own_pool_(walk.workers ? nullptr : MakePool(walk)),
          pool_(walk.workers ? *walk.workers : *own_pool_), takes_(MakeTakes(pool_, taker, *this)),
          pipeline_(MakePipeline(reader, walk, pool_)) {
        batch_.entries.reserve(kBatchEntries);
    }

    // Adds an entry whose header was read, its payload passed over; ends:
    // the walk ends after it, and the batch goes at once. entry then holds
    // a spare entry, whose name's room serves the next header.
    void Add(WalkedEntry& entry, bool ends) {
        if (!AddToBatch(batch_, entry, keep_bytes_)) {
            HandOver();
            AddToBatch(batch_, entry, keep_bytes_);
        }
        // Names count too: a thousand of the longest names kept would pass
        // the cap on work in flight in one batch.
        if (ends || batch_.Weight() >= kBatchWeight || batch_.names >= kBatchWeight ||
            batch_.count >= kBatchEntries)
            HandOver();
    }

    // Hands over the batch being filled and delivers everything in flight,
    // every entry taken.
    void Finish() {
        HandOver();
        pipeline_->Finish(deliver_);
        if (takes_)
            takes_->Finish(reuse_);
    }

private:
    using Pipeline = base::OrderedPipeline<Batch, WorkerBuffers>;
    using Takes = base::OrderedPipeline<Batch>;

    static std::unique_ptr<base::WorkerPool> MakePool(const EntryWalk& walk) {
        return std::make_unique<base::WorkerPool>(walk.threads, walk.keep_bytes ? kBytesInFlightKept
                                                                                : kBytesInFlight);
    }

    static std::unique_ptr<Pipeline> MakePipeline(const format::ArchiveReader& reader,
                                                  const EntryWalk& walk, base::WorkerPool& pool) {
        const bool keep_bytes = walk.keep_bytes;
        auto work = [&reader, keep_bytes](Batch& batch, WorkerBuffers& buffers) {
            InflateBatch(batch, buffers, reader, keep_bytes);
            AnalyseBatch(batch);
        };
        return std::make_unique<Pipeline>(pool, work);
    }

    // The stage that takes the entries on workers, one batch at a time (one
    // lane), or null when they are taken on the calling thread. It joins the
    // pool before the inflating stage, so that a free worker takes entries
    // first: the taking is the one part of the walk that runs in order.
    static std::unique_ptr<Takes> MakeTakes(base::WorkerPool& pool, const EntryTaker& taker,
                                            PayloadPipeline& owner) {
        if (!taker.TakesOnWorkers() || pool.WorkerCount() == 0)
            return nullptr;
        return std::make_unique<Takes>(
            pool, [&owner](Batch& batch, base::NoWorkerState&) { owner.TakeBatch(batch); }, nullptr,
            [](const Batch&) { return uintptr_t(1); });
    }

    // Hands the batch's entries to the taker, in order, until it cannot go
    // on: nothing after an entry that ends the walk is taken.
    void TakeBatch(const Batch& batch) {
        bool wants_more = taker_wants_more_.load(std::memory_order_relaxed);
        for (size_t i = 0; i < batch.count && wants_more; ++i) {
            const WalkedEntry& entry = batch.entries[i];
            wants_more = taker_.TakeWithOutcome(entry.header, entry.remaining, entry.outcome,
                                                batch.bytes.data() + entry.bytes_at,
                                                entry.bytes_count, batch.analysis.get(), i);
        }
        if (!wants_more)
            taker_wants_more_.store(false, std::memory_order_relaxed);
    }

    void Deliver(Batch& batch) {
        if (takes_) {
            const size_t cost = batch.Cost(keep_bytes_);
            takes_->Submit(std::move(batch), cost, reuse_);
            return;
        }
        TakeBatch(batch);
        Reuse(batch);
    }

    // Keeps a batch whose entries were taken for later ones.
    void Reuse(Batch& batch) {
        // Output buffers come back after delivery and serve later batches,
        // so that a run does not allocate one per batch.
        if (spare_bytes_ + batch.bytes.capacity() <= kSpareBytes && batch.bytes.capacity() > 0) {
            spare_bytes_ += batch.bytes.capacity();
            batch.bytes.clear();
            spare_.push_back(std::move(batch.bytes));
        }
        if (spare_batches_.size() < kSpareBatches) {
            Recycle(batch);
            spare_batches_.push_back(std::move(batch));
        }
    }

    void HandOver() {
        if (batch_.count == 0)
            return;
        if (keep_bytes_ && !spare_.empty()) {
            batch_.bytes = std::move(spare_.back());
            spare_.pop_back();
            spare_bytes_ -= batch_.bytes.capacity();
        }
        // Made here, where it is freed, so that no worker's heap keeps it.
        try {
            batch_.bytes.reserve(batch_.kept);
        } catch (const std::bad_alloc&) {
            // Each entry of the batch finds out for itself.
        }
        if (!batch_.analysis)
            batch_.analysis = taker_.NewAnalysis();
        const size_t cost = batch_.Cost(keep_bytes_);
        if (batch_.Inflates() || batch_.analysis)
            pipeline_->Submit(std::move(batch_), cost, deliver_);
        else
            pipeline_->SubmitWithoutWork(std::move(batch_), cost, deliver_);
        if (!spare_batches_.empty()) {
            batch_ = std::move(spare_batches_.back());
            spare_batches_.pop_back();
        } else {
            batch_ = Batch();
            batch_.entries.reserve(kBatchEntries);
        }
    }

    const bool keep_bytes_;
    EntryTaker& taker_;
    // Set on the thread that takes the entries; the walk only looks at it
    // to stop early, and sees its last value once Finish returns.
    std::atomic<bool>& taker_wants_more_;
    std::unique_ptr<base::WorkerPool> own_pool_; // without the run's workers
    base::WorkerPool& pool_;
    // Left after the inflating stage, which hands it its batches.
    std::unique_ptr<Takes> takes_;
    std::unique_ptr<Pipeline> pipeline_;
    const Pipeline::Deliver deliver_ = [this](Batch& batch) { Deliver(batch); };
    const Takes::Deliver reuse_ = [this](Batch& batch) { Reuse(batch); };
    Batch batch_;
    std::vector<std::vector<unsigned char>> spare_;
    size_t spare_bytes_ = 0;
    std::vector<Batch> spare_batches_;
};

} // namespace

format::HeaderRead WalkEntries(format::ArchiveReader& reader, const EntryWalk& walk,
                               EntryTaker& taker, format::EntryHeader& header) {
    std::atomic<bool> taker_wants_more = true;
    // On one thread, and when payloads are skipped, no entry is batched.
    std::unique_ptr<PayloadPipeline> pipeline;
    if (!walk.skip_payloads && (walk.workers || walk.threads > 1))
        pipeline = std::make_unique<PayloadPipeline>(reader, walk, taker, taker_wants_more);

    format::HeaderRead read;
    // Each header is read into the entry that a batch takes, its name
    // copied once, into room that an earlier batch left.
    WalkedEntry entry;
    while ((read = reader.ReadEntryHeader(entry.header)) == format::HeaderRead::kEntry) {
        entry.Start();
        const format::EntryHeader& walked = entry.header; // until a batch takes it
        entry.remaining = reader.Remaining();
        entry.payload_at = reader.Position();
        entry.inflate = SettleByHeader(entry, walk.skip_payloads);
        const bool ends = entry.outcome.status == format::InflateStatus::kCutShort;
        if (entry.inflate && (!pipeline || !format::FitsInMemory(walked))) {
            // Read in place, in its turn: what is in flight goes first.
            if (pipeline)
                pipeline->Finish();
            if (!taker_wants_more)
                break;
            taker_wants_more = taker.TakeFromReader(reader, walked, entry.remaining);
        } else {
            if (!ends)
                reader.Skip(walked.compressed_length); // read on a worker, or not at all
            if (pipeline)
                pipeline->Add(entry, ends);
            else
                taker_wants_more = taker.TakeWithOutcome(walked, entry.remaining, entry.outcome,
                                                         nullptr, 0, nullptr, 0);
        }
        if (ends || !taker_wants_more || reader.Position() == walk.archive_end)
            break;
    }
    if (pipeline)
        pipeline->Finish();
    if (read != format::HeaderRead::kEntry)
        header = std::move(entry.header);
    return taker_wants_more ? read : format::HeaderRead::kEntry;
}

} // namespace ekzip::reading
