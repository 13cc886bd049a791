// A compressor set up once and reset for every piece. The streams it makes
// are byte for byte those of CompressBlock (deflateReset restores the state
// deflateInit leaves), without the set-up and tear-down of each piece.
#pragma once

#include <cstdint>
#include <zlib.h>

namespace ekzip::format {

class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses src into dest as one zlib stream at the default level, as
    // CompressBlock does: dest_len holds dest's capacity on entry and, on
    // success only, the bytes produced. Returns a zlib code: 0 on success,
    // -5 when dest is too small, -4 when the compressor could not be set up.
    int Compress(unsigned char* dest, uint32_t& dest_len, const unsigned char* src,
                 uint32_t src_len);

private:
    z_stream stream_;
    int init_result_;
};

} // namespace ekzip::format
