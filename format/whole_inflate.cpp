#include "format/whole_inflate.h"

#include "format/codec.h"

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

} // namespace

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

bool InflateWholeIsAccelerated() {
    return true;
}

#else

int InflateWhole(unsigned char* dest, uint32_t dest_len, const unsigned char* src, uint32_t src_len,
                 uint32_t& produced) {
    return InflateWithZlib(dest, dest_len, src, src_len, produced);
}

bool InflateWholeIsAccelerated() {
    return false;
}

#endif

} // namespace ekzip::format
