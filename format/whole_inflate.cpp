#include "format/whole_inflate.h"

#include "format/codec.h"

#include <cstring>
#include <memory>

#if EKZIP_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace ekzip::format {

namespace {

int InflateWithZlib(unsigned char* dest, uint32_t dest_len, const unsigned char* src,
                    uint32_t src_len, uint32_t& produced) {
    CekZipComp comp;
    return DecompressBlock(comp, dest, dest_len, src, src_len, &produced);
}

#if EKZIP_HAVE_LIBDEFLATE

// A decompressor per thread, made on first use: it holds no state between
// calls, only its tables.
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* ThreadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

#endif

// The stream inflated into scratch: true when it ends exactly at the end of
// payload, having made produced bytes.
bool InflateAllOf(const unsigned char* payload, uint32_t payload_size, unsigned char* scratch,
                  uint32_t room, uint32_t& produced) {
#if EKZIP_HAVE_LIBDEFLATE
    if (libdeflate_decompressor* decompressor = ThreadDecompressor()) {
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
    libdeflate_decompressor* decompressor = ThreadDecompressor();
    if (decompressor) {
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
