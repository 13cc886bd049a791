// One of a reader's two work buffers: it starts empty, is replaced by
// a larger one only when an entry does not fit, and grows by doubling up to
// one chunk so that a run of small entries does not reallocate each time.
// It also keeps the inflater that fills it whole, so that each thread of
// work, which owns its buffers, owns one.
#pragma once

#include "format/whole_inflate.h"

#include <cstdint>

namespace ekzip::format {

class InflateBuffer {
public:
    InflateBuffer() = default;
    ~InflateBuffer() { Release(); }
    InflateBuffer(const InflateBuffer&) = delete;
    InflateBuffer& operator=(const InflateBuffer&) = delete;

    // Makes room for needed bytes; false when memory is short, and the
    // buffer is then empty.
    bool Reserve(uint32_t needed);
    void Release();

    unsigned char* data() const { return data_; }
    uint64_t capacity() const { return capacity_; }
    WholeInflater& inflater() { return inflater_; }

private:
    WholeInflater inflater_;
    unsigned char* data_ = nullptr;
    uint64_t capacity_ = 0;
};

} // namespace ekzip::format
