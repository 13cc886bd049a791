#include "format/deflater.h"

#include <cstring>
#include <vector>

#if EKZIP_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace ekzip::format {

bool IsCodecBuilt(Codec codec) {
    return codec == Codec::kZlib || EKZIP_HAVE_LIBDEFLATE;
}

Deflater::Deflater(Compression compression) : compression_(compression) {
    std::memset(&stream_, 0, sizeof stream_);
}

Deflater::~Deflater() {
    Release();
}

void Deflater::Use(Compression compression) {
    if (compression == compression_)
        return;
    Release();
    compression_ = compression;
}

void Deflater::Release() {
    if (set_up_ && set_up_result_ == Z_OK) {
        deflateEnd(&stream_);
#if EKZIP_HAVE_LIBDEFLATE
        libdeflate_free_compressor(fast_);
#endif
    }
    std::memset(&stream_, 0, sizeof stream_);
    fast_ = nullptr;
    set_up_ = false;
}

// Made on the first piece, so that a compressor that is switched before it
// packs anything costs nothing.
int Deflater::SetUp() {
    if (set_up_)
        return set_up_result_;
    set_up_ = true;
    if (compression_.codec == Codec::kZlib) {
        set_up_result_ = deflateInit(&stream_, compression_.level);
        return set_up_result_;
    }
#if EKZIP_HAVE_LIBDEFLATE
    // libdeflate has no default level of its own to ask for; zlib's is 6.
    const int level = compression_.level == Z_DEFAULT_COMPRESSION ? 6 : compression_.level;
    fast_ = libdeflate_alloc_compressor(level);
    // Short pieces go to zlib with the least window and hash, which find
    // the same matches in so few bytes and cost next to nothing to reset.
    set_up_result_ =
        fast_ ? deflateInit2(&stream_, compression_.level, Z_DEFLATED, 9, 1, Z_DEFAULT_STRATEGY)
              : Z_MEM_ERROR;
    if (set_up_result_ != Z_OK) {
        libdeflate_free_compressor(fast_);
        fast_ = nullptr;
    }
#else
    set_up_result_ = Z_STREAM_ERROR;
#endif
    return set_up_result_;
}

int Deflater::Compress(unsigned char* dest, uint32_t& dest_len, const unsigned char* src,
                       uint32_t src_len) {
    int result = SetUp();
    if (result != Z_OK)
        return result;
    return compression_.codec == Codec::kZlib
               ? CompressWithZlib(dest, dest_len, src, src_len)
               : CompressWithLibdeflate(dest, dest_len, src, src_len);
}

int Deflater::CompressWithZlib(unsigned char* dest, uint32_t& dest_len, const unsigned char* src,
                               uint32_t src_len) {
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

#if EKZIP_HAVE_LIBDEFLATE

namespace {

// libdeflate stores a piece this short without compressing it (up to 51
// bytes at level 1), a dozen bytes more than zlib's stream: a tree of tiny
// files would grow by a quarter.
constexpr uint32_t kShortPiece = 64;

// A stream made with a window of 512 bytes declares it in its header; it
// refers back no further under any window, so it takes the header of the
// stream zlib makes with its full window, which is then the same stream.
void DeclareFullWindow(unsigned char* stream) {
    stream[0] = 0x78;
    stream[1] &= 0xE0; // the level's bits; the check bits follow
    stream[1] =
        static_cast<unsigned char>(stream[1] + (31 - (stream[0] * 256 + stream[1]) % 31) % 31);
}

// libdeflate gives up on an area below its own bound even where the stream
// would fit, which zlib's bound leaves small pieces short of. Such pieces
// are made in an area of libdeflate's bound and copied; its stream is the
// same in any area.
constexpr uint32_t kPieceMadeAside = 64u << 10;

size_t CompressAside(libdeflate_compressor* compressor, std::vector<unsigned char>& aside,
                     unsigned char* dest, uint32_t dest_len, const unsigned char* src,
                     uint32_t src_len) {
    aside.resize(libdeflate_zlib_compress_bound(compressor, src_len));
    size_t made = libdeflate_zlib_compress(compressor, src, src_len, aside.data(), aside.size());
    if (made == 0 || made > dest_len)
        return 0;
    std::memcpy(dest, aside.data(), made);
    return made;
}

} // namespace

int Deflater::CompressWithLibdeflate(unsigned char* dest, uint32_t& dest_len,
                                     const unsigned char* src, uint32_t src_len) {
    if (src_len < kShortPiece) {
        const int result = CompressWithZlib(dest, dest_len, src, src_len);
        if (result == Z_OK)
            DeclareFullWindow(dest);
        return result;
    }
    const size_t bound = libdeflate_zlib_compress_bound(fast_, src_len);
    size_t made = 0;
    if (bound <= dest_len) {
        made = libdeflate_zlib_compress(fast_, src, src_len, dest, dest_len);
    } else if (src_len <= kPieceMadeAside) {
        made = CompressAside(fast_, aside_, dest, dest_len, src, src_len);
    } else {
        // zlib's bound leaves a large piece room to spare, even one that
        // does not compress; should libdeflate give up all the same, the
        // piece is made again aside, in an area that is not kept.
        made = libdeflate_zlib_compress(fast_, src, src_len, dest, dest_len);
        if (made == 0) {
            std::vector<unsigned char> once;
            made = CompressAside(fast_, once, dest, dest_len, src, src_len);
        }
    }
    if (made == 0)
        return Z_BUF_ERROR;
    dest_len = static_cast<uint32_t>(made);
    return Z_OK;
}

#else

int Deflater::CompressWithLibdeflate(unsigned char*, uint32_t&, const unsigned char*, uint32_t) {
    return Z_STREAM_ERROR;
}

#endif

} // namespace ekzip::format
