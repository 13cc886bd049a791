/*
 * Reads the archive on the calling thread and lets an ordered pipeline inflate the payloads on
 * workers, while results come back through one callback in the order they were submitted. Every
 * entry that goes through the pipeline is submitted even when its outcome is already known, which
 * keeps its turn. Entries too large for memory first drain the pipeline and are then read straight
 * from the reader. The flag go_on is shared by the loop and the callback, and once the restorer
 * refuses an entry, later results are dropped.
 */
#include "engine/parallel_restore.h"

#include "format/entry_inflater.h"
#include "format/inflate_buffer.h"
#include "format/payload_bounds.h"
#include "platform/ordered_pipeline.h"

#include <algorithm>
#include <new>
#include <vector>

namespace ekzip::engine {

namespace {

using format::HeaderRead;
using format::InflateStatus;

// Payloads and their output in flight at most.
constexpr size_t kBytesInFlight = 24u << 20;
// The least a job is charged, so that empty and tiny entries count too: 4096 goes 6144 times into
// the 24 << 20 bytes allowed in flight.
constexpr size_t kJobFloor = 4096;
// Payloads up to this size are inflated on the calling thread.
constexpr uint32_t kInflateHere = 1024;

struct InflateJob {
    // A copy, since the loop reads the next header into its own variable while this job still
    // waits.
    format::EntryHeader header;
    std::vector<unsigned char> payload;
    format::InflateOutcome outcome;
    std::vector<unsigned char> bytes;
    bool inflate = false; // false: the outcome was settled when it was read
};

// Running out of memory becomes the job's outcome instead of an exception, so it is reported in
// the entry's turn.
void Inflate(InflateJob& job, format::InflateBuffer& inflated) {
    try {
        job.outcome = format::InflatePayload(job.payload.data(), job.header, inflated,
                                             [&job](const unsigned char* bytes, size_t count) {
                                                 // Copied out because the buffer is used again for
                                                 // the next job.
                                                 job.bytes.assign(bytes, bytes + count);
                                                 return true;
                                             });
    } catch (const std::bad_alloc&) {
        job.bytes.clear();
        job.outcome.status = InflateStatus::kNoMemory;
    }
    job.payload.clear();
    // Clearing alone keeps the capacity, and the job may wait long for its turn.
    job.payload.shrink_to_fit();
}

} // namespace

HeaderRead RestoreInParallel(format::ArchiveReader& reader, uint64_t archive_size,
                             EntryRestorer& restorer, unsigned threads, format::EntryHeader& header,
                             const std::function<void()>& after_entry) {
    platform::OrderedPipeline<InflateJob, format::InflateBuffer> pipeline(threads, kBytesInFlight,
                                                                          Inflate);
    format::InflateBuffer here;
    bool go_on = true;
    auto deliver = [&](InflateJob& job) {
        if (!go_on)
            return; // nothing after an entry cut short is taken
        go_on = restorer.TakeInflated(job.header, job.outcome, job.bytes.data(), job.bytes.size());
        after_entry();
    };

    HeaderRead read;
    while ((read = reader.ReadEntryHeader(header)) == HeaderRead::kEntry) {
        if (header.length == 0) {
            InflateJob empty; // no payload: placed in its turn like any other
            empty.header = header;
            pipeline.SubmitDone(std::move(empty), kJobFloor, deliver);
            // An entry that ends exactly at the archive's end finishes the walk with read still
            // kEntry, without trying for another header.
            if (reader.Position() == archive_size)
                break;
            continue;
        }
        if (!format::FitsInMemory(header)) {
            // Read in place, in its turn: what is in flight goes first.
            pipeline.Finish(deliver);
            // Draining may have delivered an entry that the restorer refused, and then this one
            // must not be taken.
            if (!go_on)
                break;
            go_on = restorer.Take(reader, header);
            after_entry();
            if (!go_on || reader.Position() == archive_size)
                break;
            continue;
        }
        InflateJob job;
        job.header = header;
        // The entry that ends the reading is still submitted below, so its failure is delivered
        // before the loop is left.
        bool reading_ends = false;
        switch (format::CheckPayloadBacking(header.length, header.compressed_length,
                                            reader.Remaining())) {
        case format::PayloadBacking::kPayloadCutShort:
            job.outcome.status = InflateStatus::kCutShort;
            reading_ends = true;
            break;
        case format::PayloadBacking::kLengthTooLarge:
            // Passes over the payload so that the next read starts at the following header.
            reader.Skip(header.compressed_length);
            job.outcome.status = InflateStatus::kUnbacked;
            break;
        case format::PayloadBacking::kBacked:
            job.payload.resize(header.compressed_length);
            if (reader.Read(job.payload.data(), job.payload.size()) != job.payload.size()) {
                job.outcome.status = InflateStatus::kCutShort;
                reading_ends = true;
            } else {
                job.inflate = true;
            }
            break;
        }
        if (job.inflate && header.compressed_length <= kInflateHere) {
            Inflate(job, here); // cheaper than handing it over
            pipeline.SubmitDone(std::move(job), kJobFloor, deliver);
        } else if (job.inflate) {
            // A payload of 3000 bytes that inflates to 10000 costs 13000; one of 1500 that
            // inflates to 2000 is raised from 3500 to 4096.
            size_t cost = std::max<size_t>(kJobFloor, size_t(header.compressed_length) +
                                                          size_t(header.length));
            pipeline.Submit(std::move(job), cost, deliver);
        } else {
            pipeline.SubmitDone(std::move(job), kJobFloor, deliver);
        }
        if (reading_ends || reader.Position() == archive_size)
            break;
    }
    pipeline.Finish(deliver);
    // Reading runs ahead of delivery, so read may tell of a later header; after a refusal the walk
    // counts as ended at an entry.
    return go_on ? read : HeaderRead::kEntry;
}

} // namespace ekzip::engine
