#include "format/entry_pipeline.h"

#include "format/inflate_buffer.h"
#include "format/payload_bounds.h"
#include "platform/ordered_pipeline.h"

#include <algorithm>
#include <new>
#include <vector>

namespace ekzip::format {

namespace {

// Payloads and their output in flight at most.
constexpr size_t kBytesInFlight = 24u << 20;
// What a job counts for at least, so that a run of empty entries stays bounded.
constexpr size_t kJobFloor = 4096;
// Payloads up to this size are inflated on the calling thread: cheaper
// there than handed over.
constexpr uint32_t kInflateHere = 1024;

struct InflateJob {
    EntryHeader header;
    uint64_t remaining = 0;
    std::vector<unsigned char> payload;
    InflateOutcome outcome;
    std::vector<unsigned char> bytes;
    bool keep_bytes = false;
};

void Inflate(InflateJob& job, InflateBuffer& inflated) {
    try {
        job.outcome =
            InflatePayload(job.payload.data(), job.header, inflated,
                           [&job](const unsigned char* bytes, size_t count) {
                               if (job.keep_bytes)
                                   job.bytes.insert(job.bytes.end(), bytes, bytes + count);
                               return true;
                           });
    } catch (const std::bad_alloc&) {
        job.bytes.clear();
        job.outcome.status = InflateStatus::kNoMemory;
    }
    if (job.outcome.status != InflateStatus::kExact)
        job.bytes.clear();
    job.payload = std::vector<unsigned char>();
}

// Settles what can be settled before inflating: a payload that cannot be
// what its header says, or one cut short. True when the payload was read
// whole and waits to be inflated; ends is set when reading cannot go on.
bool ReadPayload(ArchiveReader& reader, InflateJob& job, bool& ends) {
    const EntryHeader& header = job.header;
    switch (CheckPayloadBacking(header.length, header.compressed_length, job.remaining)) {
    case PayloadBacking::kPayloadCutShort:
        job.outcome.status = InflateStatus::kCutShort;
        ends = true;
        return false;
    case PayloadBacking::kLengthTooLarge:
        reader.Skip(header.compressed_length);
        job.outcome.status = InflateStatus::kUnbacked;
        return false;
    case PayloadBacking::kBacked:
        break;
    }
    job.payload.resize(header.compressed_length);
    if (reader.Read(job.payload.data(), job.payload.size()) != job.payload.size()) {
        job.outcome.status = InflateStatus::kCutShort; // the file shrank after all
        ends = true;
        return false;
    }
    return true;
}

} // namespace

HeaderRead ReadEntriesInOrder(ArchiveReader& reader, const EntryWalk& walk, EntryTaker& taker,
                              EntryHeader& header) {
    platform::OrderedPipeline<InflateJob, InflateBuffer> pipeline(walk.threads, kBytesInFlight,
                                                                  Inflate);
    InflateBuffer here;
    bool go_on = true;
    auto deliver = [&](InflateJob& job) {
        if (go_on) // nothing after an entry that ends the walk is taken
            go_on = taker.TakeSettled(job.header, job.remaining, job.outcome, job.bytes.data(),
                                      job.bytes.size());
    };

    HeaderRead read;
    while ((read = reader.ReadEntryHeader(header)) == HeaderRead::kEntry) {
        InflateJob job;
        job.header = header;
        job.remaining = reader.Remaining();
        job.keep_bytes = walk.keep_bytes;
        if (header.length != 0 && !FitsInMemory(header)) {
            // Read in place, in its turn: what is in flight goes first.
            pipeline.Finish(deliver);
            if (!go_on)
                break;
            go_on = taker.TakeInPlace(reader, header, job.remaining);
        } else if (header.length == 0) {
            pipeline.SubmitDone(std::move(job), kJobFloor, deliver); // no payload
        } else {
            bool ends = false;
            if (!ReadPayload(reader, job, ends)) {
                pipeline.SubmitDone(std::move(job), kJobFloor, deliver);
                if (ends)
                    break;
            } else if (header.compressed_length <= kInflateHere) {
                Inflate(job, here);
                pipeline.SubmitDone(std::move(job), kJobFloor, deliver);
            } else {
                size_t cost = std::max<size_t>(kJobFloor, size_t(header.compressed_length) +
                                                              size_t(header.length));
                pipeline.Submit(std::move(job), cost, deliver);
            }
        }
        if (!go_on || reader.Position() == walk.archive_end)
            break;
    }
    pipeline.Finish(deliver);
    return go_on ? read : HeaderRead::kEntry;
}

} // namespace ekzip::format
