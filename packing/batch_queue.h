// The listed files and the pieces of large files that the run's workers
// pack: gathered into batches, handed to the workers within a cap on the
// bytes in flight, and given back packed, in list order, on the calling
// thread, where the writer delivers them.
#pragma once

#include "format/deflater.h"
#include "packing/pack_batch.h"
#include "packing/pack_buffer.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace ekzip::packing {

class PreviousArchive;

// The ordered pipeline over the batches (batch_queue.cpp).
struct BatchPipeline;

class BatchQueue {
public:
    using Deliver = std::function<void(PackBatch&)>;

    // threads in all, the calling thread counted; every batch is packed as
    // compression says. Each batch takes the piece limit that piece_limit
    // holds when the batch is begun, and copy_locked from the run.
    BatchQueue(unsigned threads, format::Compression compression, const uint32_t& piece_limit,
               bool copy_locked, Deliver deliver);
    ~BatchQueue();
    BatchQueue(const BatchQueue&) = delete;
    BatchQueue& operator=(const BatchQueue&) = delete;

    // The previous archive whose entries the batches begun from now on copy.
    void ReuseFrom(const PreviousArchive* previous);

    // Adds item, whose file is expected to read input bytes, to the batch
    // being gathered, and submits the batch once it is large enough. An
    // item with a file identity counts it in flight until it is delivered.
    void Add(PackItem item, uint64_t input);
    // Submits the batch being gathered, when it holds anything.
    void Submit();
    // Submits the batch being gathered and delivers every batch in flight.
    void DeliverAll();

    // Whether an item of the file of this identity is in flight.
    bool InFlight(const platform::FileId& id) const;

    // The pieces of a large file, one batch each. Delivers finished batches
    // until a piece of piece bytes fits beside those in flight.
    void MakeRoomForPiece(uint32_t piece);
    // Gives the batch being gathered an input for a piece of piece bytes;
    // false, and short of memory, when none could be had.
    bool TakePieceInput(uint32_t piece);
    unsigned char* piece_input() const { return gathering_.input.data(); }
    // Submits item, the piece of piece bytes read into that input, alone.
    void SubmitPiece(PackItem item, uint32_t piece);

    // Memory ran short beside the workers: the run is to go on without them.
    bool short_of_memory() const { return short_of_memory_; }
    void NoteShortOfMemory() { short_of_memory_ = true; }

private:
    void BeginBatch();
    // The buffers the gathered items are expected to need, taken before the
    // batch goes to a worker; short of memory when they cannot be had.
    void TakeBuffers();
    void DeliverBatch(PackBatch& batch);
    void CountDelivered(const PackBatch& batch);

    const uint32_t& piece_limit_;
    const bool copy_locked_;
    const PreviousArchive* previous_ = nullptr;
    Deliver deliver_;
    SpareBuffers spares_;                     // outlives the workers that give inputs back
    std::unique_ptr<BatchPipeline> pipeline_; // the workers
    PackBatch gathering_;                     // files gathered for the next batch
    uint64_t gathering_bytes_ = 0;            // what that batch is expected to cost
    uint64_t gathering_input_ = 0;            // its largest file
    uint64_t gathering_output_ = 0;           // the streams of its files at most
    bool short_of_memory_ = false;
    struct FileIdHash {
        size_t operator()(const platform::FileId& id) const {
            return std::hash<uint64_t>()(id.inode ^ (id.device << 40));
        }
    };
    // The listed files of batches not yet delivered, by identity: how many
    // items of each. Two paths to one file are never open at once.
    std::unordered_map<platform::FileId, uint32_t, FileIdHash> in_flight_;
};

} // namespace ekzip::packing
