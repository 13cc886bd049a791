// The block codec: one whole buffer into one zlib stream and back.
#pragma once

#include "../framework/cobject.h"

#include <cstdint>
#include <zlib.h>

// The compressor object: zlib's six stream calls as members, nothing else.
// zlib defines deflateInit and inflateInit as macros, so those two names are
// parenthesised where declared and called.
class CekZipComp : public CObject {
public:
    CekZipComp() = default;
    ~CekZipComp() override = default;

    int(deflateInit)(z_stream* stream, int level);
    int deflate(z_stream* stream, int flush);
    int deflateEnd(z_stream* stream);
    int(inflateInit)(z_stream* stream);
    int inflate(z_stream* stream, int flush);
    int inflateEnd(z_stream* stream);
};

// Compresses src into dest as one zlib stream at the default level.
// dest_len holds dest's capacity on entry and, on success only, the bytes
// produced. Returns a zlib code: 0 on success, -5 when dest is too small.
int CompressBlock(CekZipComp& comp, unsigned char* dest, uint32_t& dest_len,
                  const unsigned char* src, uint32_t src_len);

// Decompresses one zlib stream from src into dest, whose capacity is
// dest_len. Returns a zlib code, 0 on success (also for a src_len of 0).
// produced, when given, receives the bytes written to dest.
int DecompressBlock(CekZipComp& comp, unsigned char* dest, uint32_t dest_len,
                    const unsigned char* src, uint32_t src_len, uint32_t* produced = nullptr);
