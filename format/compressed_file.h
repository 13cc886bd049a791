// CompressedFile: a file whose content is stored as one zlib stream in a
// small container, written and read in order like a plain file. The legacy
// single-stream archives are written and read through it.
//
// Layout, all integers little-endian:
//
//   offset  size  field
//   0       4     magic "EKCF"
//   4       1     version, 1
//   5       3     reserved, zero
//   8       8     content length in bytes
//   16      n     the content as one zlib stream (RFC 1950), default level
//   16+n    4     CRC-32 of the content
//   20+n    8     content length again
//
// The file ends right after the trailer. The length at offset 8 is written
// when the file is closed, so a file whose writer never finished reads as
// damaged. Reading checks everything: the magic, the version, the stream,
// the two lengths, the CRC and the end of the file. Bytes handed out by
// Read are therefore known to be sound only once Read has returned 0; a
// damaged or cut-short file makes Read throw CFileException before that.
#pragma once

#include <ekzip/framework/cfile.h>

#include <cstdint>
#include <memory>
#include <vector>
#include <zlib.h>

namespace ekzip::format {

class CompressedFile {
public:
    // Opens path with the file class's open flags: with modeWrite (such as
    // modeCreate | modeWrite, 0x1001) the file is created or emptied for
    // writing, otherwise it is opened for reading and its header checked.
    // Throws CFileException when the file cannot be opened or is not one of
    // ours.
    CompressedFile(const char* path, UINT open_flags);
    // Closes a file still open. A file being written that was not closed is
    // left without its trailer, so that it reads as damaged rather than as a
    // complete file holding part of the content.
    ~CompressedFile();
    CompressedFile(const CompressedFile&) = delete;
    CompressedFile& operator=(const CompressedFile&) = delete;

    // Compresses and stores count bytes.
    void Write(const void* data, UINT count);
    // Completes the stream, writes the trailer and closes the file. Closing
    // a file opened for reading, or one already closed, just closes it.
    void Close();

    // The container's own size on disk, at most 0xFFFFFFFF, as a size for
    // a copy buffer: never 0 for a file opened for reading, even one that
    // holds no content. 0 for a file being written.
    unsigned long GetLength() const;
    // Delivers up to count bytes of content and returns how many; 0 at the
    // end, which is reached only after every check has passed.
    UINT Read(void* buffer, UINT count);

private:
    void StartWriting();
    void StartReading();
    // Runs deflate over the pending input and writes what it produces.
    void Deflate(int flush);
    // Fills the input buffer from the file; false at the end of the file.
    bool FillInput();
    // Reads exactly count bytes of container data, from the buffer first.
    void ReadRaw(unsigned char* into, size_t count);
    void CheckTrailerAndEnd();
    [[noreturn]] void Fail(int cause);
    void EndStream();

    enum class State { kClosed, kWriting, kReading, kAtEnd, kFailed };

    CFile file_;
    CString path_;
    State state_ = State::kClosed;
    z_stream stream_{};
    bool stream_started_ = false;
    bool writing_ = false;              // opened for writing, so the stream is a deflate one
    std::vector<unsigned char> buffer_; // compressed bytes on their way
    uint64_t length_ = 0;               // content bytes written or declared
    uint64_t produced_ = 0;             // content bytes read so far
    uint32_t crc_ = 0;
};

} // namespace ekzip::format
