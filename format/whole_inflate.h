// Inflating one whole zlib stream whose output size is known, as fast as the
// build allows: libdeflate where the build has it, zlib otherwise. The
// outcome is always DecompressBlock's: a stream libdeflate does not take
// whole is decoded again by zlib, so every failure carries zlib's own code.
#pragma once

#include <cstdint>

struct libdeflate_decompressor;

namespace ekzip::format {

// One thread's inflater of whole streams. It keeps libdeflate's
// decompressor (only tables, no state between streams), made on first use,
// so each thread of work owns one beside its buffers: never a thread_local,
// whose destructor a Windows DLL cannot run safely when the thread ends.
class WholeInflater {
public:
    WholeInflater() = default;
    ~WholeInflater();
    WholeInflater(const WholeInflater&) = delete;
    WholeInflater& operator=(const WholeInflater&) = delete;

    // Decompresses the stream in src into dest, whose capacity is dest_len.
    // Returns DecompressBlock's code (0 on success, also when the stream
    // ends short of dest_len; -5 when it wants more room; -3 when it is
    // damaged; 2 when it asks for a preset dictionary), and the bytes
    // written in produced.
    int Inflate(unsigned char* dest, uint32_t dest_len, const unsigned char* src, uint32_t src_len,
                uint32_t& produced);

    // Whether payload is one whole zlib stream, with nothing after it, that
    // inflates to exactly the length bytes at expected. scratch is room for
    // length + 1 bytes, so that a longer stream shows as longer.
    bool InflatesTo(const unsigned char* payload, uint32_t payload_size,
                    const unsigned char* expected, uint32_t length, unsigned char* scratch);

private:
    // Null where the build has no libdeflate or memory ran short (it is
    // asked for again next time).
    libdeflate_decompressor* Decompressor();
    bool InflateAllOf(const unsigned char* payload, uint32_t payload_size, unsigned char* scratch,
                      uint32_t room, uint32_t& produced);

    libdeflate_decompressor* decompressor_ = nullptr;
};

} // namespace ekzip::format
