/*
 * Judges an entry's declared sizes by comparison alone, payload first.
 */
#include "format/payload_bounds.h"

namespace ekzip::format {

PayloadBacking CheckPayloadBacking(uint32_t length, uint32_t compressed_length,
                                   uint64_t remaining) {
    if (compressed_length > remaining)
        return PayloadBacking::kPayloadCutShort;
    // The ratio makes this 64-bit, so it cannot wrap: 10 compressed bytes allow 14416.
    if (length > compressed_length * kMaxInflateRatio + kInflateSlack)
        return PayloadBacking::kLengthTooLarge;
    return PayloadBacking::kBacked;
}

} // namespace ekzip::format
