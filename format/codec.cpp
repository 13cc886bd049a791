/*
 * Inflates one whole zlib stream held in memory into a caller's buffer. The z_stream lives for a
 * single DecompressBlock call, which sets it up, runs it and tears it down through the CekZipComp
 * it is given.
 */
#include "format/codec.h"

#include <cstring>

int(CekZipComp::inflateInit)(z_stream* stream) {
    return ::inflateInit(stream);
}
int CekZipComp::inflate(z_stream* stream, int flush) {
    return ::inflate(stream, flush);
}
int CekZipComp::inflateEnd(z_stream* stream) {
    return ::inflateEnd(stream);
}

namespace {

// A cleared stream record over one source and one destination, so that zlib
// uses its default allocator.
z_stream StreamOver(unsigned char* dest, uint32_t dest_len, const unsigned char* src,
                    uint32_t src_len) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    stream.next_in = const_cast<unsigned char*>(src);
    stream.avail_in = src_len;
    stream.next_out = dest;
    stream.avail_out = dest_len;
    return stream;
}

} // namespace

int DecompressBlock(CekZipComp& comp, unsigned char* dest, uint32_t dest_len,
                    const unsigned char* src, uint32_t src_len, uint32_t* produced) {
    z_stream stream = StreamOver(dest, dest_len, src, src_len);
    if (produced)
        *produced = 0;

    int result = (comp.inflateInit)(&stream);
    if (result != Z_OK)
        return result;
    int loop_result = Z_OK;
    // With Z_FINISH, inflate gives Z_STREAM_END for a complete stream and Z_BUF_ERROR when dest is
    // full or src is cut short, so one pass settles it. Bytes after the stream's end are ignored;
    // a src_len of 0 skips the loop and leaves Z_OK.
    while (stream.total_in < src_len) {
        loop_result = comp.inflate(&stream, Z_FINISH);
        if (loop_result != Z_OK)
            break;
        stream.avail_in = src_len - static_cast<uint32_t>(stream.total_in);
    }
    if (produced)
        *produced = static_cast<uint32_t>(stream.total_out);
    int end_result = comp.inflateEnd(&stream);
    return loop_result == Z_STREAM_END ? end_result : loop_result;
}
