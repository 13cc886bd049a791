#include "format/deflater.h"

#include <cstring>

namespace ekzip::format {

Deflater::Deflater() {
    std::memset(&stream_, 0, sizeof stream_);
    init_result_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION);
}

Deflater::~Deflater() {
    if (init_result_ == Z_OK)
        deflateEnd(&stream_);
}

int Deflater::Compress(unsigned char* dest, uint32_t& dest_len, const unsigned char* src,
                       uint32_t src_len) {
    if (init_result_ != Z_OK)
        return init_result_;
    int result = deflateReset(&stream_);
    if (result != Z_OK)
        return result;
    stream_.next_in = const_cast<unsigned char*>(src);
    stream_.avail_in = src_len;
    stream_.next_out = dest;
    stream_.avail_out = dest_len;
    result = deflate(&stream_, Z_FINISH);
    if (result == Z_STREAM_END) {
        dest_len = static_cast<uint32_t>(stream_.total_out);
        return Z_OK;
    }
    // Z_OK here means the output area filled before the stream was complete.
    return result == Z_OK ? Z_BUF_ERROR : result;
}

} // namespace ekzip::format
