// The block codec: one whole zlib stream back into one buffer. Pieces are
// compressed by format::Deflater.
#pragma once

#include <ekzip/framework/cobject.h>

#include <cstdint>
#include <zlib.h>

// The decompressor object: zlib's inflating stream calls as members, nothing
// else. zlib defines inflateInit as a macro, so that name is parenthesised
// where declared and called.
class CekZipComp : public CObject {
public:
    CekZipComp() = default;
    ~CekZipComp() override = default;

    int(inflateInit)(z_stream* stream);
    int inflate(z_stream* stream, int flush);
    int inflateEnd(z_stream* stream);
};

// Decompresses one zlib stream from src into dest, whose capacity is
// dest_len. Returns a zlib code, 0 on success (also for a src_len of 0).
// produced, when given, receives the bytes written to dest.
int DecompressBlock(CekZipComp& comp, unsigned char* dest, uint32_t dest_len,
                    const unsigned char* src, uint32_t src_len, uint32_t* produced = nullptr);
