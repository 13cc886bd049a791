// The reusable compressor against zlib's one-call stream, and the
// whole-stream inflater against the block codec: the same bytes out of one
// (or, with another codec or level, a stream zlib inflates), the same
// outcome out of the other.
#include "format/codec.h"
#include "format/deflater.h"
#include "format/entry_inflater.h"
#include "format/whole_inflate.h"

#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using ekzip::testing::RandomBytes;

// The stream every archive has held for data: zlib's one call at the
// default level.
std::vector<unsigned char> Compressed(const std::string& data) {
    // Copied into a vector because the tests compare it with output buffers of that type, and
    // vector equality covers both length and bytes.
    std::string stream = ekzip::testing::Deflate(data);
    return std::vector<unsigned char>(stream.begin(), stream.end());
}

// One compressor takes all the pieces in turn, so anything left over from an earlier piece would
// show up as a difference from the one-call stream, which always starts afresh.
TEST(Deflater, EveryPieceIsByteForByteZlibsOneCallStream) {
    ekzip::format::Deflater deflater;
    // The last piece builds its zeros with the count constructor, since a literal would stop at
    // the first zero byte.
    const std::string pieces[] = {"", "a", RandomBytes(70000), std::string(300000, 'z'),
                                  RandomBytes(10) + std::string(5000, '\0')};
    for (const std::string& piece : pieces) {
        // compressBound is zlib's worst case for a one-call stream and is above zero even for an
        // empty piece, so there is always a real buffer to write to.
        std::vector<unsigned char> out(compressBound(uLong(piece.size())));
        // Goes in as the room available and comes back as the length of the stream.
        uint32_t out_len = uint32_t(out.size());
        ASSERT_EQ(deflater.Compress(out.data(), out_len,
                                    reinterpret_cast<const unsigned char*>(piece.data()),
                                    uint32_t(piece.size())),
                  0);
        out.resize(out_len);
        EXPECT_EQ(out, Compressed(piece)) << "piece of " << piece.size() << " bytes";
    }
}

// A failed call must not spoil the compressor: the same object is used again straight afterwards
// and has to give the full one-call stream.
TEST(Deflater, AreaTooSmallGivesBufErrorAndTheNextPieceIsWhole) {
    ekzip::format::Deflater deflater;
    std::string data = RandomBytes(4096);
    std::vector<unsigned char> small(100);
    uint32_t small_len = 100;
    EXPECT_EQ(deflater.Compress(small.data(), small_len,
                                reinterpret_cast<const unsigned char*>(data.data()), 4096),
              Z_BUF_ERROR);
    // On failure the length keeps the value passed in, so only the return code tells a caller that
    // there is no stream.
    EXPECT_EQ(small_len, 100u);

    std::vector<unsigned char> out(compressBound(4096));
    uint32_t out_len = uint32_t(out.size());
    ASSERT_EQ(deflater.Compress(out.data(), out_len,
                                reinterpret_cast<const unsigned char*>(data.data()), 4096),
              0);
    out.resize(out_len);
    EXPECT_EQ(out, Compressed(data));
}

// The codecs this build has, each at the levels that differ most.
std::vector<ekzip::format::Compression> EveryCompression() {
    using ekzip::format::Codec;
    std::vector<ekzip::format::Compression> all;
    // zlib's four choices come first, then libdeflate's four if it is built in; without it the
    // callers simply loop over fewer choices.
    for (Codec codec : {Codec::kZlib, Codec::kLibdeflate})
        if (ekzip::format::IsCodecBuilt(codec))
            for (int level : {0, 1, 6, 9})
                all.push_back({codec, level});
    return all;
}

// zlib inflates every codec's stream at every level, made in zlib's bound
// (libdeflate gives up below its own, larger one) and the same as in room
// to spare; level 0 stores.
TEST(Deflater, EveryCodecAndLevelMakesTheStreamZlibInflates) {
    const std::string pieces[] = {"",
                                  "a",
                                  RandomBytes(100),
                                  RandomBytes(4095),
                                  RandomBytes(70000),
                                  std::string(300000, 'z'),
                                  RandomBytes(10) + std::string(5000, '\0'),
                                  RandomBytes(1 << 20)};
    for (const ekzip::format::Compression& compression : EveryCompression()) {
        // One compressor per choice, shared by all its pieces, so reuse at a fixed codec and level
        // is covered too.
        ekzip::format::Deflater deflater(compression);
        for (const std::string& piece : pieces) {
            SCOPED_TRACE("codec " + std::to_string(int(compression.codec)) + " level " +
                         std::to_string(compression.level) + ", " + std::to_string(piece.size()) +
                         " bytes");
            const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
            const uint32_t size = uint32_t(piece.size());
            std::vector<unsigned char> out(compressBound(size));
            uint32_t out_len = uint32_t(out.size());
            ASSERT_EQ(deflater.Compress(out.data(), out_len, in, size), 0);
            out.resize(out_len);
            // Far more than any piece needs, for example 1002 bytes for the one-byte piece. The
            // comparison below fails if the stream depends on how much room was offered.
            std::vector<unsigned char> roomy(2 * size + 1000);
            uint32_t roomy_len = uint32_t(roomy.size());
            ASSERT_EQ(deflater.Compress(roomy.data(), roomy_len, in, size), 0);
            roomy.resize(roomy_len);
            EXPECT_EQ(out, roomy);

            // The spare byte gives the empty piece a buffer, and lets output that runs past the
            // piece show as a larger produced count instead of being cut at the exact size.
            std::vector<unsigned char> back(size + 1);
            uint32_t produced = 0;
            CekZipComp comp;
            ASSERT_EQ(DecompressBlock(comp, back.data(), uint32_t(back.size()), out.data(), out_len,
                                      &produced),
                      0);
            // Only the first produced bytes count. EXPECT_TRUE keeps a mismatch from printing up
            // to a mebibyte of data.
            EXPECT_TRUE(std::string(back.begin(), back.begin() + produced) == piece);
            // Stored data keeps its full size and gains framing: a single byte becomes 2 of
            // header, 5 of block header, 1 of data and 4 of checksum, 12 in all. A shorter stream
            // would mean that level 0 had compressed.
            if (compression.level == 0) {
                EXPECT_GT(out_len, size);
            }
        }
    }
}

TEST(Deflater, ZlibAtSixIsTheDefaultStreamAndOtherChoicesAreNot) {
    const std::string text = RandomBytes(3000) + std::string(20000, 'x') + RandomBytes(3000);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    // Uses EXPECT because ASSERT returns without a value, which a lambda that returns the stream
    // cannot do.
    auto packed = [&](ekzip::format::Deflater& deflater) {
        std::vector<unsigned char> out(compressBound(uLong(text.size())));
        uint32_t out_len = uint32_t(out.size());
        EXPECT_EQ(deflater.Compress(out.data(), out_len, in, uint32_t(text.size())), 0);
        out.resize(out_len);
        return out;
    };
    ekzip::format::Deflater deflater;
    for (const ekzip::format::Compression& compression : EveryCompression()) {
        // One compressor switched from choice to choice, as a worker is.
        deflater.Use(compression);
        // Never switched, so it shows what the choice gives without any history. If Use left
        // something of the previous choice behind, the two streams would differ.
        ekzip::format::Deflater fresh(compression);
        const bool is_default =
            compression.codec == ekzip::format::Codec::kZlib && compression.level == 6;
        EXPECT_EQ(packed(deflater), packed(fresh));
        // Checks both directions: zlib at 6 must equal the default stream and every other choice
        // must differ. The zlib levels already part in the second header byte, 0x9C at level 6
        // against 0x01 at 0 and 1 and 0xDA at 9.
        EXPECT_EQ(packed(deflater) == Compressed(text), is_default)
            << "codec " << int(compression.codec) << " level " << compression.level;
    }
}

// Pieces too short for libdeflate to compress are zlib's streams at the
// same level (that longer ones are libdeflate's own, the test above shows).
TEST(Deflater, LibdeflateLeavesShortPiecesToZlib) {
    if (!ekzip::format::IsCodecBuilt(ekzip::format::Codec::kLibdeflate))
        GTEST_SKIP() << "this build has no libdeflate";
    // Lengths 0, 1, 16, 46, 63 and 64, so the handover to zlib is pinned up to and including 64
    // bytes.
    const std::string pieces[] = {"",
                                  "a",
                                  "000000000000123\n",
                                  std::string(40, 'z') + "abcabc",
                                  RandomBytes(63),
                                  std::string(64, 'y')};
    for (int level : {0, 1, 6, 9}) {
        ekzip::format::Deflater fast({ekzip::format::Codec::kLibdeflate, level});
        ekzip::format::Deflater zlib({ekzip::format::Codec::kZlib, level});
        for (const std::string& piece : pieces) {
            auto packed = [&](ekzip::format::Deflater& deflater) {
                std::vector<unsigned char> out(compressBound(uLong(piece.size())));
                uint32_t out_len = uint32_t(out.size());
                EXPECT_EQ(deflater.Compress(out.data(), out_len,
                                            reinterpret_cast<const unsigned char*>(piece.data()),
                                            uint32_t(piece.size())),
                          0);
                out.resize(out_len);
                return out;
            };
            // Byte equality is stricter than a round trip: a stream made by libdeflate itself
            // could inflate correctly and still fail here.
            EXPECT_EQ(packed(fast), packed(zlib))
                << "level " << level << ", " << piece.size() << " bytes";
        }
    }
}

TEST(Deflater, LibdeflateAreaTooSmallGivesBufErrorAndTheNextPieceIsWhole) {
    if (!ekzip::format::IsCodecBuilt(ekzip::format::Codec::kLibdeflate))
        GTEST_SKIP() << "this build has no libdeflate";
    ekzip::format::Deflater deflater({ekzip::format::Codec::kLibdeflate, 6});
    // Half the input is too little for random bytes at either size: 2048 for 4096, and 100000 for
    // 200000. The second size runs on the compressor that has already failed and recovered once.
    for (uint32_t size : {4096u, 200000u}) {
        std::string data = RandomBytes(size);
        const auto* in = reinterpret_cast<const unsigned char*>(data.data());
        std::vector<unsigned char> small(size / 2);
        uint32_t small_len = uint32_t(small.size());
        EXPECT_EQ(deflater.Compress(small.data(), small_len, in, size), Z_BUF_ERROR);
        EXPECT_EQ(small_len, size / 2);

        // zlib's bound again, not libdeflate's larger one, so success here also shows that the
        // smaller area is enough after a failure.
        std::vector<unsigned char> out(compressBound(size));
        uint32_t out_len = uint32_t(out.size());
        ASSERT_EQ(deflater.Compress(out.data(), out_len, in, size), 0);
        // Exactly the size of the data, so the inflater must finish with no room left over.
        std::vector<unsigned char> back(size);
        uint32_t produced = 0;
        CekZipComp comp;
        EXPECT_EQ(DecompressBlock(comp, back.data(), size, out.data(), out_len, &produced), 0);
        EXPECT_TRUE(std::string(back.begin(), back.end()) == data);
    }
}

struct Outcome {
    int result;
    uint32_t produced;
    std::vector<unsigned char> bytes;
    // The result code and the produced count must agree even on failure; the bytes matter only on
    // success, as a failed call may leave anything in the buffer.
    bool operator==(const Outcome& other) const {
        return result == other.result && produced == other.produced &&
               (result != 0 || bytes == other.bytes);
    }
};

Outcome WithZlib(const std::vector<unsigned char>& stream, uint32_t capacity) {
    Outcome o{0, 0, std::vector<unsigned char>(capacity)};
    CekZipComp comp;
    o.result = DecompressBlock(comp, o.bytes.data(), capacity, stream.data(),
                               uint32_t(stream.size()), &o.produced);
    // Trimmed to what was produced, so that unused room at the end does not take part in the
    // comparison.
    o.bytes.resize(o.result == 0 ? o.produced : 0);
    return o;
}

Outcome Whole(const std::vector<unsigned char>& stream, uint32_t capacity) {
    Outcome o{0, 0, std::vector<unsigned char>(capacity)};
    // A new inflater for each stream, so one damaged stream cannot influence the next outcome.
    ekzip::format::WholeInflater inflater;
    o.result = inflater.Inflate(o.bytes.data(), capacity, stream.data(), uint32_t(stream.size()),
                                o.produced);
    o.bytes.resize(o.result == 0 ? o.produced : 0);
    return o;
}

// Makes the zlib header's check bits right again after an edit.
void SetHeaderCheck(std::vector<unsigned char>& stream) {
    // Clears the five check bits and keeps the level and dictionary bits. The two bytes, read as
    // one big-endian number, must then divide by 31. For 0x68 0x9C the second byte becomes 0x80,
    // 26752 leaves 30, and adding 1 gives 0x81. The outer remainder turns 31 into 0 when the
    // number already divides, so the sum stays within the five bits.
    stream[1] &= 0xE0;
    stream[1] =
        static_cast<unsigned char>(stream[1] + (31 - (stream[0] * 256 + stream[1]) % 31) % 31);
}

// Streams that end short, run long, are cut, carry trailing bytes, declare a
// small window, ask for a dictionary or fail their checksum: each must come
// out exactly as the block codec has it.
TEST(InflateWhole, TrickyStreamsComeOutAsTheBlockCodecHasThem) {
    const std::string data = RandomBytes(3000) + std::string(20000, 'x');
    const std::vector<unsigned char> good = Compressed(data);
    const uint32_t size = uint32_t(data.size());

    // Takes off the four checksum bytes and the last three bytes of compressed data, so the stream
    // ends inside the data.
    std::vector<unsigned char> cut(good.begin(), good.end() - 7);
    std::vector<unsigned char> trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});
    std::vector<unsigned char> bad_check = good;
    // Changes only the stored Adler-32; the data still inflates in full, and the fault appears at
    // the very end.
    bad_check.back() ^= 0x55;
    // A far repeat under a header that declares a 16 KiB window, which
    // neither decoder holds against the stream.
    const std::string block = RandomBytes(1000, 7);
    // The second copy lies 21000 bytes after the first: beyond the declared 16384, but within the
    // 32768 that zlib really used, so a match can reach back further than the header admits.
    const std::string far = block + RandomBytes(20000, 8) + block;
    std::vector<unsigned char> small_window = Compressed(far);
    small_window[0] = 0x68; // deflate with a 16 KiB window
    SetHeaderCheck(small_window);
    std::vector<unsigned char> dictionary = good;
    // The edit breaks the header check, which has to be mended or the stream would be refused for
    // that instead of for the dictionary.
    dictionary[1] |= 0x20; // asks for a preset dictionary
    SetHeaderCheck(dictionary);
    const uint32_t far_size = uint32_t(far.size());

    // The streams are held by reference. The temporary vector of the "empty" case lives as long as
    // the array only because Case is an aggregate initialised with braces; giving it a constructor
    // would leave that reference dangling.
    struct Case {
        const char* what;
        const std::vector<unsigned char>& stream;
        uint32_t capacity;
    } cases[] = {
        {"exact", good, size},
        {"room to spare", good, size + 100},
        {"too little room", good, size - 1},
        {"cut short", cut, size},
        {"trailing bytes", trailing, size},
        {"bad checksum", bad_check, size},
        {"small window", small_window, far_size},
        {"dictionary bit", dictionary, size},
        {"empty", std::vector<unsigned char>(), size},
    };
    // Only agreement is checked, not which result each case gives.
    for (const Case& c : cases)
        EXPECT_TRUE(Whole(c.stream, c.capacity) == WithZlib(c.stream, c.capacity)) << c.what;
}

// Random damage to real streams: a few thousand flipped bytes and cuts,
// the same outcome from both every time.
TEST(InflateWhole, DamagedStreamsComeOutAsTheBlockCodecHasThem) {
    // A fixed seed, and mt19937 gives the same sequence everywhere, so a reported round can be run
    // again.
    std::mt19937 random(20261222);
    const std::string data = RandomBytes(2000) + std::string(6000, 'q') + RandomBytes(500);
    const std::vector<unsigned char> good = Compressed(data);
    for (int round = 0; round < 3000; ++round) {
        std::vector<unsigned char> stream = good;
        int flips = 1 + int(random() % 3);
        // The mask runs from 1 to 255 and is never zero, so each flip changes its byte, though two
        // flips on one position may cancel out.
        for (int i = 0; i < flips; ++i)
            stream[random() % stream.size()] ^= static_cast<unsigned char>(1 + random() % 255);
        // About one round in four is also cut, to anything from nothing to one byte short.
        if (random() % 4 == 0)
            stream.resize(random() % stream.size());
        // One byte too few, exact, or one too many: 8499, 8500 or 8501.
        uint32_t capacity = uint32_t(data.size() + (random() % 3) - 1);
        ASSERT_TRUE(Whole(stream, capacity) == WithZlib(stream, capacity)) << "round " << round;
    }
}

} // namespace

namespace {

struct PayloadResult {
    ekzip::format::InflateStatus status;
    std::string bytes;
    // Bytes are compared whatever the status, which works because InflateAs empties them for every
    // status but kExact.
    bool operator==(const PayloadResult& other) const {
        return status == other.status && bytes == other.bytes;
    }
};

// Runs one payload through InflatePayload with the sizes an entry header would declare;
// whole_first picks the path, and everything else is the same for both.
PayloadResult InflateAs(const std::vector<unsigned char>& payload, uint32_t length,
                        bool whole_first) {
    ekzip::format::EntryHeader header;
    header.length = length;
    header.compressed_length = uint32_t(payload.size());
    ekzip::format::InflateBuffer inflated;
    PayloadResult result{ekzip::format::InflateStatus::kExact, ""};
    result.status = ekzip::format::InflatePayload(
                        payload.data(), header, inflated,
                        [&](const unsigned char* bytes, size_t count) {
                            // Appends, because the data may arrive in several pieces.
                            result.bytes.append(reinterpret_cast<const char*>(bytes), count);
                            return true;
                        },
                        whole_first)
                        .status;
    // The two paths may have handed over different amounts before finding the fault, so keeping
    // those bytes would make equal failures look different.
    if (result.status != ekzip::format::InflateStatus::kExact)
        result.bytes.clear(); // a failed file is given up whatever reached it
    return result;
}

// The whole-stream path and the streaming path judge every payload alike:
// good ones, cut, flipped, with trailing bytes, and declared too short or
// too long.
TEST(InflatePayload, WholeAndStreamedGiveTheSameOutcome) {
    std::mt19937 random(7);
    const std::string data = RandomBytes(3000, 9) + std::string(40000, 'k');
    const std::vector<unsigned char> good = Compressed(data);
    const uint32_t size = uint32_t(data.size());
    // The remainders by 3, 5 and 7 mix the kinds of damage. Round 3 leaves the payload whole,
    // round 21 only adds a trailing byte, and round 0 cuts it and then adds one.
    for (int round = 0; round < 1500; ++round) {
        std::vector<unsigned char> payload = good;
        if (round % 3 != 0)
            payload[random() % payload.size()] ^= static_cast<unsigned char>(1 + random() % 255);
        // Keeps at least one byte, and sometimes all of them, so the payload is never empty.
        if (round % 5 == 0)
            payload.resize(1 + random() % payload.size());
        if (round % 7 == 0)
            payload.push_back(0x42);
        // The declared length is 42999, 43000 or 43001 for 43000 bytes of data, so even an
        // undamaged payload is often judged against a wrong length.
        uint32_t length = size + uint32_t(random() % 3) - 1;
        ASSERT_TRUE(InflateAs(payload, length, true) == InflateAs(payload, length, false))
            << "round " << round;
    }
    // Two paths that both refused everything would also agree, so this makes sure that a good
    // payload really yields its data.
    EXPECT_EQ(InflateAs(good, size, true).bytes, data);
}

} // namespace
