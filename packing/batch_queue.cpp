#include "packing/batch_queue.h"

#include "base/ordered_pipeline.h"

#include <algorithm>
#include <new>
#include <zlib.h>

namespace ekzip::packing {

namespace {

// Bytes of batches in flight at most: input and room for its stream while a
// batch waits or is compressed, its streams alone once it is done. Enough to
// keep 16 workers on pieces of 1 MiB with the finished ones waiting behind
// a slow one; with the file list of a large tree and the compressors' own
// state, a run then stays below 64 MiB. Each batch counts at least kJobFloor.
constexpr size_t kBytesInFlight = 44u << 20;
constexpr size_t kJobFloor = 4096;
// A batch gathers small files up to this many bytes or files: handing a
// batch to a worker costs more than packing one tiny file.
constexpr uint64_t kBatchBytes = 256u << 10;
constexpr size_t kBatchFiles = 64;
// What an item of a batch costs besides its bytes: its names and outcome.
constexpr uint64_t kItemBytes = 1024;

// What a batch of n input bytes may hold at once: the input and its stream.
uint64_t JobBytes(uint64_t input) {
    return input + compressBound(static_cast<uLong>(std::min<uint64_t>(input, 1u << 30)));
}

// What the pipeline counts for a batch: its buffers and items, or what it
// is expected to need when that is more.
size_t JobCost(const PackBatch& batch, uint64_t expected) {
    uint64_t held = HeldBytes(batch) + kItemBytes * batch.items.size();
    return static_cast<size_t>(std::max({uint64_t{kJobFloor}, expected, held}));
}

// A job of the pipeline. Its type is local to this file, so that nothing
// the pipeline instantiates for it leaves the library.
struct BatchJob {
    PackBatch batch;
};

} // namespace

struct BatchPipeline : base::OrderedPipeline<BatchJob, PackCodecs> {
    using OrderedPipeline::OrderedPipeline;
};

BatchQueue::BatchQueue(unsigned threads, format::Compression compression,
                       const uint32_t& piece_limit, bool copy_locked, Deliver deliver)
    : piece_limit_(piece_limit), copy_locked_(copy_locked), deliver_(std::move(deliver)) {
    pipeline_ = std::make_unique<BatchPipeline>(
        threads, kBytesInFlight,
        [compression](BatchJob& job, PackCodecs& codecs) {
            codecs.deflater.Use(compression);
            PackBatchItems(job.batch, codecs);
        },
        [](const BatchJob& job) { return JobCost(job.batch, 0); });
    BeginBatch();
}

BatchQueue::~BatchQueue() = default;

void BatchQueue::ReuseFrom(const PreviousArchive* previous) {
    previous_ = previous;
    gathering_.previous = previous;
}

void BatchQueue::BeginBatch() {
    gathering_ = PackBatch();
    gathering_.piece_limit = piece_limit_;
    gathering_.copy_locked = copy_locked_;
    gathering_.spares = &spares_;
    gathering_.previous = previous_;
    gathering_bytes_ = 0;
    gathering_input_ = 0;
    gathering_output_ = 0;
}

void BatchQueue::Add(PackItem item, uint64_t input) {
    if (item.file_id)
        ++in_flight_[*item.file_id];
    gathering_.items.push_back(std::move(item));
    gathering_bytes_ += kItemBytes + JobBytes(input) + InputRoom(gathering_, input) - input;
    gathering_input_ = std::max(gathering_input_, input);
    gathering_output_ += JobBytes(input) - input;
    if (gathering_bytes_ >= kBatchBytes || gathering_.items.size() >= kBatchFiles)
        Submit();
}

void BatchQueue::Submit() {
    if (gathering_.items.empty())
        return;
    TakeBuffers();
    size_t cost = JobCost(gathering_, gathering_bytes_);
    PackBatch batch = std::move(gathering_);
    BeginBatch();
    pipeline_->Submit(BatchJob{std::move(batch)}, cost,
                      [this](BatchJob& done) { DeliverBatch(done.batch); });
}

void BatchQueue::TakeBuffers() {
    const size_t input_room = InputRoom(gathering_, gathering_input_);
    try {
        if (gathering_input_ > 0 && gathering_.input.capacity() < input_room)
            gathering_.input = spares_.Take(input_room);
        if (gathering_output_ > 0)
            gathering_.output = spares_.Take(gathering_output_);
    } catch (const std::bad_alloc&) {
        // The worker asks for what it needs, and whatever it cannot have is
        // done again on the calling thread once the run goes on alone.
        short_of_memory_ = true;
    }
}

void BatchQueue::DeliverAll() {
    Submit();
    pipeline_->Finish([this](BatchJob& job) { DeliverBatch(job.batch); });
}

bool BatchQueue::InFlight(const platform::FileId& id) const {
    return in_flight_.find(id) != in_flight_.end();
}

void BatchQueue::MakeRoomForPiece(uint32_t piece) {
    const uint64_t room = InputRoom(gathering_, piece);
    pipeline_->MakeRoom(JobCost(gathering_, kItemBytes + JobBytes(piece) + room - piece),
                        [this](BatchJob& done) { DeliverBatch(done.batch); });
}

bool BatchQueue::TakePieceInput(uint32_t piece) {
    try {
        gathering_.input = spares_.Take(InputRoom(gathering_, piece));
        return true;
    } catch (const std::bad_alloc&) {
        short_of_memory_ = true;
        return false;
    }
}

void BatchQueue::SubmitPiece(PackItem item, uint32_t piece) {
    const uint64_t got = item.input_size;
    gathering_.items.push_back(std::move(item));
    gathering_bytes_ = kItemBytes + JobBytes(got) + InputRoom(gathering_, piece) - piece;
    gathering_output_ = JobBytes(got) - got;
    Submit();
}

// The batch's files are closed once it is packed: they leave the count of
// files in flight before the writer opens any other path to them.
void BatchQueue::DeliverBatch(PackBatch& batch) {
    CountDelivered(batch);
    deliver_(batch);
    // A batch the writer set aside for later took its output along.
    spares_.GiveBack(std::move(batch.output), false);
}

void BatchQueue::CountDelivered(const PackBatch& batch) {
    for (const PackItem& item : batch.items) {
        if (!item.file_id)
            continue;
        auto found = in_flight_.find(*item.file_id);
        if (found != in_flight_.end() && --found->second == 0)
            in_flight_.erase(found);
    }
}

} // namespace ekzip::packing
