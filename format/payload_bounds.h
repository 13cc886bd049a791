// Whether an entry's declared sizes can be true, judged before anything of
// their size is allocated: the payload must fit in what is left of the
// archive, and the length must be within what that payload can inflate to.
#pragma once

#include <cstdint>

namespace ekzip::format {

// Deflate cannot expand beyond about 1032:1; the slack covers the zlib
// wrapper and the first block of very short streams.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 4096;

enum class PayloadBacking {
    kBacked,
    kLengthTooLarge, // more bytes than the payload can inflate to
    kPayloadCutShort // the payload runs past the end of the archive
};

// Judges an entry with both numbers non-zero; remaining is the archive's
// bytes after the header.
PayloadBacking CheckPayloadBacking(uint32_t length, uint32_t compressed_length, uint64_t remaining);

} // namespace ekzip::format
