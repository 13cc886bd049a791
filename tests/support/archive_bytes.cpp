/*
 * Composes archive entries as byte strings: a header of name, length and compressed length, then a
 * zlib stream. The well-formed builders take both numbers from the real data, while RawEntryBytes
 * joins its arguments unchecked, so that header and payload can disagree.
 */
#include "support/archive_bytes.h"

#include "format/entry.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace ekzip::testing {

std::string Deflate(const std::string& data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    int result = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(data.data()),
                           static_cast<uLong>(data.size()), level);
    EXPECT_EQ(result, Z_OK);
    // compress2 has replaced the worst-case bound in size with the length really written.
    out.resize(size);
    return out;
}

std::string EntryBytes(const std::string& name, const std::string& data) {
    // Deflating nothing still yields a few bytes, which would put a nonzero compressed length
    // beside a length of 0.
    if (data.empty())
        return format::FormatEntryHeader(name, 0, 0);
    std::string payload = Deflate(data);
    return format::FormatEntryHeader(name, static_cast<uint32_t>(data.size()),
                                     static_cast<uint32_t>(payload.size())) +
           payload;
}

std::string StoredEntryBytes(const std::string& name, const std::string& data) {
    std::string payload = Deflate(data, 0);
    return format::FormatEntryHeader(name, static_cast<uint32_t>(data.size()),
                                     static_cast<uint32_t>(payload.size())) +
           payload;
}

std::string RawEntryBytes(const std::string& name, const std::string& length,
                          const std::string& compressed_length, const std::string& payload) {
    return name + "\n" + length + "\n" + compressed_length + "\n" + payload;
}

std::string ChunkedEntryBytes(const std::string& name, const std::string& data, size_t piece) {
    std::string out;
    uint32_t index = 0;
    // With 2500 bytes and a piece of 1000, chunks 0, 1 and 2 hold 1000, 1000 and 500 bytes. The
    // piece must not be 0, or the loop would never advance.
    for (size_t at = 0; at < data.size(); at += piece, ++index)
        out += EntryBytes(format::ChunkName(name, index), data.substr(at, piece));
    return out;
}

} // namespace ekzip::testing
