/*
 * Decodes whole zlib streams between buffers the caller owns, either to deliver the bytes or only
 * to tell whether they equal given ones. Both uses try libdeflate first, through one decompressor
 * that is allocated when first needed and freed with the object. Inflate turns to zlib after any
 * refusal by libdeflate, while the comparison turns to zlib only when there is no decompressor.
 */
#include "format/whole_inflate.h"

#include "format/codec.h"

#include <cstring>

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

// True when libdeflate took the stream in src whole into dest, whose room is
// room bytes, with the bytes it made and those of src the stream used.
bool InflateWithLibdeflate(libdeflate_decompressor* decompressor, unsigned char* dest,
                           uint32_t room, const unsigned char* src, uint32_t src_len,
                           uint32_t& produced, size_t& used) {
    size_t made = 0;
    if (libdeflate_zlib_decompress_ex(decompressor, src, src_len, dest, room, &used, &made) !=
        LIBDEFLATE_SUCCESS)
        return false;
    // made is at most room, itself a uint32_t, so the narrowing loses nothing.
    produced = static_cast<uint32_t>(made);
    return true;
}

#endif

} // namespace

WholeInflater::~WholeInflater() {
#if EKZIP_HAVE_LIBDEFLATE
    if (decompressor_)
        libdeflate_free_decompressor(decompressor_);
#endif
}

libdeflate_decompressor* WholeInflater::Decompressor() {
#if EKZIP_HAVE_LIBDEFLATE
    if (!decompressor_)
        decompressor_ = libdeflate_alloc_decompressor();
#endif
    return decompressor_;
}

// The stream inflated into scratch: true when it ends exactly at the end of
// payload, having made produced bytes.
bool WholeInflater::InflateAllOf(const unsigned char* payload, uint32_t payload_size,
                                 unsigned char* scratch, uint32_t room, uint32_t& produced) {
#if EKZIP_HAVE_LIBDEFLATE
    // A refusal by libdeflate is final here: the caller wants a yes or no, so there is no second
    // decode to obtain zlib's code.
    if (libdeflate_decompressor* decompressor = Decompressor()) {
        size_t used = 0;
        // libdeflate also succeeds when bytes follow the stream, so the count has to be compared:
        // a 100-byte payload whose stream ends after 90 gives used = 90 and is refused.
        return InflateWithLibdeflate(decompressor, scratch, room, payload, payload_size, produced,
                                     used) &&
               used == payload_size;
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

bool WholeInflater::InflatesTo(const unsigned char* payload, uint32_t payload_size,
                               const unsigned char* expected, uint32_t length,
                               unsigned char* scratch) {
    uint32_t produced = 0;
    // For length 10 the room is 11: a stream of 11 bytes gives produced = 11 and fails, and one of
    // 12 does not fit at all. memcmp comes last, so it reads only bytes that were really produced.
    return InflateAllOf(payload, payload_size, scratch, length + 1, produced) &&
           produced == length && std::memcmp(scratch, expected, length) == 0;
}

int WholeInflater::Inflate(unsigned char* dest, uint32_t dest_len, const unsigned char* src,
                           uint32_t src_len, uint32_t& produced) {
#if EKZIP_HAVE_LIBDEFLATE
    libdeflate_decompressor* decompressor = Decompressor();
    size_t used = 0;
    if (decompressor &&
        InflateWithLibdeflate(decompressor, dest, dest_len, src, src_len, produced, used))
        return Z_OK;
#endif
    // A failed libdeflate attempt may have left bytes in dest; zlib starts again from the
    // beginning of both buffers.
    return InflateWithZlib(dest, dest_len, src, src_len, produced);
}

} // namespace ekzip::format
