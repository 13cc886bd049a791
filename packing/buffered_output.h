// Writes to a file through one large buffer, so that the many small headers
// and payloads of an archive reach the system in a few big writes. Bytes
// not yet flushed are the caller's to flush; a failed write leaves as the
// file's own CFileException*.
#pragma once

#include <ekzip/framework/cfile.h>

#include <cstddef>
#include <vector>

namespace ekzip::packing {

class BufferedOutput {
public:
    static constexpr size_t kBufferSize = size_t{256} * 1024;

    explicit BufferedOutput(CFile& file) : file_(file) { buffer_.reserve(kBufferSize); }

    void Write(const void* bytes, size_t count) {
        const unsigned char* from = static_cast<const unsigned char*>(bytes);
        if (buffer_.size() + count > kBufferSize)
            Flush();
        if (count >= kBufferSize) {
            WriteThrough(from, count); // too big to be worth a copy
            return;
        }
        buffer_.insert(buffer_.end(), from, from + count);
    }

    void Flush() {
        if (!buffer_.empty())
            WriteThrough(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    void WriteThrough(const unsigned char* bytes, size_t count) {
        // CFile takes an unsigned count; pieces of an archive are far below it.
        while (count > 0) {
            UINT piece = count > 0x40000000 ? 0x40000000u : static_cast<UINT>(count);
            file_.Write(bytes, piece);
            bytes += piece;
            count -= piece;
        }
    }

    CFile& file_;
    std::vector<unsigned char> buffer_;
};

} // namespace ekzip::packing
