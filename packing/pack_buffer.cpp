#include "packing/pack_buffer.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ekzip::packing {

namespace {

// From this size on a buffer takes whole pages. They come in two sizes,
// one for batches of small files and one that fits any piece with its
// stream, so that a spare fits most later requests.
constexpr size_t kPagedBytes = 64u << 10;
constexpr size_t kSmallPages = 256u << 10;
constexpr size_t kLargePages = 1536u << 10;
constexpr size_t kSparesKept = 128; // those without memory cost addresses only
constexpr size_t kSparesWithMemory = 2;

size_t PagesFor(size_t size) {
    if (size <= kSmallPages)
        return kSmallPages;
    return std::max(kLargePages, (size + kSmallPages - 1) / kSmallPages * kSmallPages);
}

} // namespace

void PackBuffer::Swap(PackBuffer& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(capacity_, other.capacity_);
    std::swap(held_, other.held_);
    std::swap(mapped_, other.mapped_);
    std::swap(discarded_, other.discarded_);
}

unsigned char* PackBuffer::Reserve(size_t size, size_t kept) {
    if (size <= capacity_)
        return bytes_;
    if (size <= mapped_) {
        if (discarded_ && !platform::ReusePages(bytes_, mapped_))
            throw std::bad_alloc();
        discarded_ = false;
        capacity_ = held_ = size;
        return bytes_;
    }
    const bool paged = size >= kPagedBytes;
    const size_t mapped = paged ? PagesFor(size) : 0;
    void* grown = paged ? platform::AllocatePages(mapped) : std::malloc(size);
    if (!grown)
        throw std::bad_alloc();
    if (kept > 0)
        std::memcpy(grown, bytes_, std::min(kept, capacity_));
    Release();
    bytes_ = static_cast<unsigned char*>(grown);
    capacity_ = held_ = size;
    mapped_ = mapped;
    return bytes_;
}

void PackBuffer::ShrinkTo(size_t size) {
    if (size >= capacity_ || !paged())
        return; // a heap block is small: it stays as it is
    platform::DiscardPages(bytes_, mapped_, size);
    discarded_ = true;
    capacity_ = held_ = size;
}

void PackBuffer::Discard() {
    if (paged()) {
        platform::DiscardPages(bytes_, mapped_, 0);
        discarded_ = true;
    }
    capacity_ = held_ = 0;
}

void PackBuffer::Empty() {
    capacity_ = 0;
}

void PackBuffer::Release() {
    if (paged())
        platform::FreePages(bytes_, mapped_);
    else
        std::free(bytes_);
    bytes_ = nullptr;
    capacity_ = held_ = mapped_ = 0;
    discarded_ = false;
}

PackBuffer SpareBuffers::Take(size_t size) {
    PackBuffer taken;
    if (size >= kPagedBytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto best = spares_.end();
        for (auto spare = spares_.begin(); spare != spares_.end(); ++spare) {
            if (spare->mapped() < size)
                continue;
            if (best == spares_.end() || spare->resident() > best->resident() ||
                (spare->resident() == best->resident() && spare->mapped() < best->mapped()))
                best = spare;
        }
        if (best != spares_.end()) {
            taken = std::move(*best);
            spares_.erase(best);
        }
    }
    taken.Reserve(size);
    return taken;
}

void SpareBuffers::GiveBack(PackBuffer buffer, bool keep_memory) {
    if (!buffer.paged())
        return; // a small block is cheap to make again
    if (keep_memory && buffer.resident()) {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t with_memory =
            std::count_if(spares_.begin(), spares_.end(),
                          [](const PackBuffer& spare) { return spare.resident(); });
        keep_memory = with_memory < kSparesWithMemory;
    }
    // Outside the lock: giving memory back takes a moment.
    if (keep_memory)
        buffer.Empty();
    else
        buffer.Discard();
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.size() < kSparesKept)
        spares_.push_back(std::move(buffer));
}

void SpareBuffers::Clear() {
    std::vector<PackBuffer> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released.swap(spares_);
    }
}

} // namespace ekzip::packing
