#include "engine/pack_buffer.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ekzip::engine {

namespace {

// From this size on a buffer takes whole pages.
constexpr size_t kPagedBytes = 64u << 10;
constexpr size_t kSparesKept = 2;

} // namespace

unsigned char* PackBuffer::Reserve(size_t size, size_t kept) {
    if (size <= capacity_)
        return bytes_;
    const bool paged = size >= kPagedBytes;
    void* grown = paged ? platform::AllocatePages(size) : std::malloc(size);
    if (!grown)
        throw std::bad_alloc();
    if (kept > 0)
        std::memcpy(grown, bytes_, std::min(kept, capacity_));
    Release();
    bytes_ = static_cast<unsigned char*>(grown);
    capacity_ = size;
    paged_ = paged;
    return bytes_;
}

void PackBuffer::ShrinkTo(size_t size) {
    if (size >= capacity_)
        return;
    if (size == 0)
        return Release();
    // A heap block is small: it stays as it is.
    if (paged_) {
        platform::ShrinkPages(bytes_, capacity_, size);
        capacity_ = size;
    }
}

void PackBuffer::Release() {
    if (paged_)
        platform::FreePages(bytes_, capacity_);
    else
        std::free(bytes_);
    bytes_ = nullptr;
    capacity_ = 0;
    paged_ = false;
}

PackBuffer SpareInputs::Take(size_t size) {
    PackBuffer taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto fits = std::find_if(spares_.begin(), spares_.end(), [size](const PackBuffer& spare) {
            return spare.capacity() >= size;
        });
        if (fits != spares_.end()) {
            taken = std::move(*fits);
            spares_.erase(fits);
        }
    }
    taken.Reserve(size);
    return taken;
}

void SpareInputs::GiveBack(PackBuffer buffer) {
    // A small buffer is cheap to make again and would take the place of a
    // large one.
    if (buffer.capacity() < kPagedBytes)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.size() < kSparesKept)
        spares_.push_back(std::move(buffer));
}

} // namespace ekzip::engine
