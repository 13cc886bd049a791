// The bytes of one packing job, without the zero-filling of a vector. A job
// keeps only what it needs while it waits for its turn: its input goes as
// soon as it is compressed and its output is cut to the streams it holds.
// Large buffers are whole pages of the system's, so that what a job gives
// back leaves the process at once instead of leaving holes in the heap that
// later buffers of other sizes do not fit.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace ekzip::engine {

class PackBuffer {
public:
    PackBuffer() = default;
    ~PackBuffer() { Release(); }
    PackBuffer(PackBuffer&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)),
          capacity_(std::exchange(other.capacity_, 0)), paged_(std::exchange(other.paged_, false)) {
    }
    PackBuffer& operator=(PackBuffer&& other) noexcept {
        std::swap(bytes_, other.bytes_);
        std::swap(capacity_, other.capacity_);
        std::swap(paged_, other.paged_);
        return *this;
    }

    unsigned char* data() const { return bytes_; }
    size_t capacity() const { return capacity_; }
    // Makes room for size bytes, keeping the first kept bytes. Raises
    // std::bad_alloc when memory is short.
    unsigned char* Reserve(size_t size, size_t kept = 0);
    // Gives back what lies past the first size bytes.
    void ShrinkTo(size_t size);
    void Release();

private:
    unsigned char* bytes_ = nullptr;
    size_t capacity_ = 0;
    bool paged_ = false; // from the system's pages, else from the heap
};

// Inputs that workers gave back, kept for the next ones the calling thread
// fills, so that it need not fault in fresh pages for every piece it reads.
// Only a few are kept: the rest of memory is the pipeline's to count.
class SpareInputs {
public:
    // A spare of at least size bytes, else a new buffer of size bytes.
    PackBuffer Take(size_t size);
    void GiveBack(PackBuffer buffer);

private:
    std::mutex mutex_;
    std::vector<PackBuffer> spares_;
};

} // namespace ekzip::engine
