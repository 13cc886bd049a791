// The bytes of one packing job, without the zero-filling of a vector. A job
// keeps only what it needs while it waits for its turn: its input goes as
// soon as it is compressed and its output is cut to the streams it holds.
// Large buffers are whole pages of the system's, kept mapped from job to
// job: their memory goes back to the system and is taken again without the
// unmapping and mapping that would stall the workers' page faults, and
// without leaving holes in a heap that later buffers do not fit.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace ekzip::packing {

class PackBuffer {
public:
    PackBuffer() = default;
    ~PackBuffer() { Release(); }
    PackBuffer(PackBuffer&& other) noexcept { Swap(other); }
    PackBuffer& operator=(PackBuffer&& other) noexcept {
        Swap(other);
        return *this;
    }

    unsigned char* data() const { return bytes_; }
    // The bytes it may use.
    size_t capacity() const { return capacity_; }
    // The bytes of memory it may hold: what it may use, or less once cut.
    size_t held() const { return held_; }
    bool paged() const { return mapped_ > 0; }
    // The bytes its pages span, whatever it uses of them.
    size_t mapped() const { return mapped_; }
    bool resident() const { return !discarded_; }

    // Makes room for size bytes, keeping the first kept bytes. Raises
    // std::bad_alloc when memory is short.
    unsigned char* Reserve(size_t size, size_t kept = 0);
    // Gives back the memory past the first size bytes, which stay usable.
    void ShrinkTo(size_t size);
    // Gives back all of its memory and uses none; the pages stay mapped
    // for the next Reserve.
    void Discard();
    // Uses none of its bytes, keeping its memory for the next Reserve.
    void Empty();
    void Release();

private:
    void Swap(PackBuffer& other) noexcept;

    unsigned char* bytes_ = nullptr;
    size_t capacity_ = 0;
    size_t held_ = 0;
    size_t mapped_ = 0;      // the pages' bytes; 0 for a block of the heap
    bool discarded_ = false; // some of its pages gave their memory back
};

// Large buffers of finished jobs, kept mapped for the next ones. At most
// two keep their memory, for the inputs the calling thread fills next, so
// that it need not fault in fresh pages for every piece it reads; the
// others give theirs back: the rest of memory is the pipeline's to count.
class SpareBuffers {
public:
    // A spare that can take size bytes (one that kept its memory first),
    // else a new buffer of size bytes.
    PackBuffer Take(size_t size);
    // keep_memory: the buffer is worth keeping filled, an input.
    void GiveBack(PackBuffer buffer, bool keep_memory);
    // Releases every spare: their pages and addresses go back to the system.
    void Clear();

private:
    std::mutex mutex_;
    std::vector<PackBuffer> spares_;
};

} // namespace ekzip::packing
