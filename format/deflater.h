// The compressor of every piece of the chunked format, set up once and
// reset for every piece. With zlib at the default level its streams are byte for byte those
// that every archive has held, zlib's one-call compress2 at that level
// (deflateReset restores the state deflateInit leaves), without the set-up
// and tear-down of each piece. libdeflate, where the build has it, packs
// faster and also writes a plain zlib stream; pieces too short for it to
// compress are zlib's streams at the same level.
#pragma once

#include <cstdint>
#include <vector>
#include <zlib.h>

struct libdeflate_compressor;

namespace ekzip::format {

enum class Codec { kZlib, kLibdeflate };

// What a piece is compressed with: a codec and a level from 0 (stored
// blocks only) to 9. The default is what every archive was packed with
// before there was a choice.
struct Compression {
    Codec codec = Codec::kZlib;
    int level = Z_DEFAULT_COMPRESSION;
    bool operator==(const Compression&) const = default;
};

// Whether this build can pack with codec.
bool IsCodecBuilt(Codec codec);

class Deflater {
public:
    explicit Deflater(Compression compression = {});
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Packs the next pieces as compression says; the compressor is set up
    // anew only when that differs from the one in use.
    void Use(Compression compression);

    // Compresses src into dest as one zlib stream: dest_len holds dest's
    // capacity on entry and, on success only, the bytes produced. The
    // stream does not depend on the capacity. Returns a zlib code: 0 on
    // success, -5 when dest is too small, -4 when the compressor could not
    // be set up, -2 for a codec this build lacks.
    int Compress(unsigned char* dest, uint32_t& dest_len, const unsigned char* src,
                 uint32_t src_len);

private:
    int SetUp();
    void Release();
    int CompressWithZlib(unsigned char* dest, uint32_t& dest_len, const unsigned char* src,
                         uint32_t src_len);
    int CompressWithLibdeflate(unsigned char* dest, uint32_t& dest_len, const unsigned char* src,
                               uint32_t src_len);

    Compression compression_;
    bool set_up_ = false;
    int set_up_result_ = Z_OK;
    z_stream stream_; // zlib's, also for the short pieces of libdeflate
    libdeflate_compressor* fast_ = nullptr;
    std::vector<unsigned char> aside_; // small libdeflate streams are made here
};

} // namespace ekzip::format
