/*
 * Keeps one block of zeroed memory that grows on demand. A growing Reserve frees the old block
 * before allocating, so its contents are lost and pointers taken from data() go stale.
 */
#include "format/inflate_buffer.h"

#include "format/entry.h"
#include "platform/platform.h"

#include <algorithm>

namespace ekzip::format {

bool InflateBuffer::Reserve(uint32_t needed) {
    if (data_ && needed <= capacity_)
        return true;
    // A 4096-byte block asked for 5000 bytes becomes 8192.
    uint64_t grown = std::max<uint64_t>(needed, std::min<uint64_t>(2 * capacity_, kChunkSize));
    Release();
    data_ = static_cast<unsigned char*>(platform::AllocateZeroed(static_cast<size_t>(grown)));
    if (!data_ && grown > needed) {
        grown = needed;
        data_ = static_cast<unsigned char*>(platform::AllocateZeroed(grown));
    }
    if (!data_)
        return false;
    capacity_ = grown;
    return true;
}

void InflateBuffer::Release() {
    if (data_)
        platform::FreeBlock(data_);
    data_ = nullptr;
    capacity_ = 0;
}

} // namespace ekzip::format
