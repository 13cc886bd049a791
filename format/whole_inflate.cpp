#include "format/whole_inflate.h"

#include "format/codec.h"

#include <cstring>

#if EKZIP_HAVE_LIBDEFLATE
#include <libdeflate.h>

#include <mutex>
#include <new>
#include <vector>
#endif

namespace ekzip::format {

namespace {

int InflateWithZlib(unsigned char* dest, uint32_t dest_len, const unsigned char* src,
                    uint32_t src_len, uint32_t& produced) {
    CekZipComp comp;
    return DecompressBlock(comp, dest, dest_len, src, src_len, &produced);
}

#if EKZIP_HAVE_LIBDEFLATE

// Decompressors hold no state between calls, only their tables, so threads
// share a pool of them: a thread takes one for a stream and gives it back.
// (Not one per thread: a DLL cannot safely free a thread's objects when the
// thread ends.) The pool never holds more than the threads that ever
// inflated at once.
class DecompressorPool {
public:
    ~DecompressorPool() {
        for (libdeflate_decompressor* d : idle_)
            libdeflate_free_decompressor(d);
    }

    libdeflate_decompressor* Take() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                libdeflate_decompressor* d = idle_.back();
                idle_.pop_back();
                return d;
            }
        }
        return libdeflate_alloc_decompressor();
    }

    void Give(libdeflate_decompressor* d) {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            idle_.push_back(d);
        } catch (const std::bad_alloc&) {
            libdeflate_free_decompressor(d);
        }
    }

private:
    std::mutex mutex_;
    std::vector<libdeflate_decompressor*> idle_;
};

DecompressorPool& Pool() {
    static DecompressorPool pool;
    return pool;
}

// One decompressor for the length of one call; null when memory ran out.
class Decompressor {
public:
    Decompressor() : d_(Pool().Take()) {}
    ~Decompressor() {
        if (d_)
            Pool().Give(d_);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    libdeflate_decompressor* get() const { return d_; }

private:
    libdeflate_decompressor* d_;
};

#endif

// The stream inflated into scratch: true when it ends exactly at the end of
// payload, having made produced bytes.
bool InflateAllOf(const unsigned char* payload, uint32_t payload_size, unsigned char* scratch,
                  uint32_t room, uint32_t& produced) {
#if EKZIP_HAVE_LIBDEFLATE
    Decompressor lease;
    if (libdeflate_decompressor* decompressor = lease.get()) {
        size_t in_used = 0;
        size_t out_made = 0;
        if (libdeflate_zlib_decompress_ex(decompressor, payload, payload_size, scratch, room,
                                          &in_used, &out_made) != LIBDEFLATE_SUCCESS)
            return false;
        produced = static_cast<uint32_t>(out_made);
        return in_used == payload_size;
    }
#endif
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<unsigned char*>(payload);
    stream.avail_in = payload_size;
    stream.next_out = scratch;
    stream.avail_out = room;
    const bool ended = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.avail_in == 0;
    produced = static_cast<uint32_t>(stream.total_out);
    inflateEnd(&stream);
    return ended;
}

} // namespace

bool InflatesTo(const unsigned char* payload, uint32_t payload_size, const unsigned char* expected,
                uint32_t length, unsigned char* scratch) {
    uint32_t produced = 0;
    return InflateAllOf(payload, payload_size, scratch, length + 1, produced) &&
           produced == length && std::memcmp(scratch, expected, length) == 0;
}

#if EKZIP_HAVE_LIBDEFLATE

int InflateWhole(unsigned char* dest, uint32_t dest_len, const unsigned char* src, uint32_t src_len,
                 uint32_t& produced) {
    Decompressor lease;
    if (libdeflate_decompressor* decompressor = lease.get()) {
        size_t in_used = 0;
        size_t out_made = 0;
        if (libdeflate_zlib_decompress_ex(decompressor, src, src_len, dest, dest_len, &in_used,
                                          &out_made) == LIBDEFLATE_SUCCESS) {
            produced = static_cast<uint32_t>(out_made);
            return Z_OK;
        }
    }
    return InflateWithZlib(dest, dest_len, src, src_len, produced);
}

#else

int InflateWhole(unsigned char* dest, uint32_t dest_len, const unsigned char* src, uint32_t src_len,
                 uint32_t& produced) {
    return InflateWithZlib(dest, dest_len, src, src_len, produced);
}

#endif

} // namespace ekzip::format
