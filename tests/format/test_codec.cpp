/*
 * Checks DecompressBlock against zlib streams made in the test: its result code, the count it
 * reports and the bytes it leaves in the destination. A table of cases covers sound, short,
 * damaged and dictionary streams, and separate tests take an empty source and a chunk of one
 * mebibyte. Destinations and counts are filled with marker values beforehand, so that a write past
 * the capacity or a count left unset shows up.
 */
#include "format/codec.h"

#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ekzip::testing::Deflate;
using ekzip::testing::RandomBytes;

// The pointer leads into text's own storage, so text must outlive its use.
const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// A stream that asks for a preset dictionary before it can inflate.
std::string StreamWithDictionary(const std::string& data) {
    // An array, not a pointer, so that sizeof below gives its length, the closing zero byte
    // included.
    static const char dictionary[] = "a dictionary both sides would have to share";
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
    // zlib takes a dictionary for a zlib stream only between deflateInit and the first deflate. It
    // then marks the header, and inflate stops with Z_NEED_DICT.
    deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary), sizeof dictionary);
    // deflateBound gives room enough for the single Z_FINISH call below to end the stream; the
    // string is cut to total_out afterwards.
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = const_cast<Bytef*>(Bytes(data));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(DecompressBlock, ResultsByCase) {
    const std::string data =
        "the quick brown fox jumps over the lazy dog, twice: " + RandomBytes(300);
    std::string damaged = Deflate(data);
    // Bytes 0 and 1 are the zlib header, so byte 2 opens the first block. 0x07 is binary 111: the
    // low bit says final, the next two give type 3, which deflate reserves.
    damaged[2] = 0x07; // a final block of the reserved type
    struct Case {
        const char* what;
        std::string source;
        uint32_t capacity;
        int result;
        uint32_t produced;
    };
    const Case cases[] = {
        {"exact capacity", Deflate(data), uint32_t(data.size()), Z_OK, uint32_t(data.size())},
        {"stream ends before the capacity", Deflate(data), uint32_t(data.size() + 50), Z_OK,
         uint32_t(data.size())},
        {"capacity too small", Deflate(data), uint32_t(data.size() - 1), Z_BUF_ERROR,
         uint32_t(data.size() - 1)},
        {"damaged data", damaged, uint32_t(data.size()), Z_DATA_ERROR, 0},
        {"not a zlib stream", "plain text, no header", 100, Z_DATA_ERROR, 0},
        {"needs a preset dictionary", StreamWithDictionary(data), uint32_t(data.size()),
         Z_NEED_DICT, 0},
        {"stream cut short", Deflate(data).substr(0, 20), uint32_t(data.size()), Z_BUF_ERROR, ~0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 16 bytes beyond the capacity are a guard: they must still hold 0xAB after the call.
        std::vector<unsigned char> out(c.capacity + 16, 0xAB);
        // A value that no case expects, so a count left unset on a failure is noticed.
        uint32_t produced = 12345;
        CekZipComp comp;
        EXPECT_EQ(DecompressBlock(comp, out.data(), c.capacity, Bytes(c.source),
                                  uint32_t(c.source.size()), &produced),
                  c.result);
        // ~0u stands for a count the test does not fix: how much comes out of a cut stream is up
        // to zlib. It must still lie within the capacity.
        if (c.produced != ~0u) {
            EXPECT_EQ(produced, c.produced);
        }
        EXPECT_LE(produced, c.capacity);
        // Nothing is written past the capacity.
        for (size_t i = c.capacity; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xAB) << "at " << i;
        // Compares data.size() bytes, not the capacity, since one sound case has 50 bytes to
        // spare.
        if (c.result == Z_OK) {
            EXPECT_EQ(std::memcmp(out.data(), data.data(), data.size()), 0);
        }
    }
}

TEST(DecompressBlock, EmptySourceLeavesTheDestinationUntouched) {
    std::vector<unsigned char> out(64, 0xCD);
    // Not 0, so that the check below shows the call itself sets the count when there is nothing to
    // inflate.
    uint32_t produced = 7;
    CekZipComp comp;
    EXPECT_EQ(DecompressBlock(comp, out.data(), 64, Bytes(""), 0, &produced), Z_OK);
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(out, std::vector<unsigned char>(64, 0xCD));
}

TEST(DecompressBlock, OneMebibyteChunkRoundTrips) {
    std::string data = RandomBytes(0x100000, 7);
    std::string packed = Deflate(data);
    std::vector<unsigned char> out(data.size());
    uint32_t produced = 0;
    CekZipComp comp;
    // Stops the test on failure, since comparing the bytes means nothing then. The destination has
    // exactly the size of the data, with no spare byte.
    ASSERT_EQ(DecompressBlock(comp, out.data(), uint32_t(out.size()), Bytes(packed),
                              uint32_t(packed.size()), &produced),
              0);
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(std::memcmp(out.data(), data.data(), data.size()), 0);
}

} // namespace
