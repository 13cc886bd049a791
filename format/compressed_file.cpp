/*
 * Writes and reads a checksummed container around one zlib stream, with state_ deciding which
 * calls may proceed. A writer puts out a header whose length is still 0, deflates content through
 * buffer_, and on Close adds the trailer and goes back to fill in the length. A reader refills
 * buffer_ from the file and uses stream_'s next_in and avail_in as the one read position for
 * header, stream and trailer.
 */
#include "format/compressed_file.h"

#include <cstring>

namespace ekzip::format {

namespace {

constexpr unsigned char kMagic[4] = {'E', 'K', 'C', 'F'};
constexpr unsigned char kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kTrailerSize = 12;
constexpr uint64_t kLengthOffset = 8;
constexpr size_t kBufferSize = 0x10000;

// Byte by byte, so the host's byte order does not matter: 258 in 4 bytes becomes 02 01 00 00.
void PutLE(unsigned char* into, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        into[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t GetLE(const unsigned char* from, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = bytes; i > 0; --i)
        value = (value << 8) | from[i - 1];
    return value;
}

} // namespace

CompressedFile::CompressedFile(const char* path, UINT open_flags)
    : path_(path), buffer_(kBufferSize) {
    CFileException error;
    if (!file_.Open(path, open_flags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    writing_ = (open_flags & (CFile::modeWrite | CFile::modeReadWrite)) != 0;
    if (writing_)
        StartWriting();
    else
        StartReading();
}

CompressedFile::~CompressedFile() {
    EndStream();
    file_.Abort();
}

void CompressedFile::StartWriting() {
    unsigned char header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    header[4] = kVersion;
    file_.Write(header, sizeof header); // the length follows on Close
    if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK)
        AfxThrowMemoryException();
    stream_started_ = true;
    crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    state_ = State::kWriting;
}

void CompressedFile::StartReading() {
    state_ = State::kReading;
    unsigned char header[kHeaderSize];
    ReadRaw(header, sizeof header);
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || header[4] != kVersion ||
        header[5] != 0 || header[6] != 0 || header[7] != 0)
        Fail(CFileException::genericException);
    length_ = GetLE(header + kLengthOffset, 8);
    // ReadRaw may have buffered bytes beyond the header. next_in and avail_in already cover them
    // and inflateInit leaves both alone, so inflate goes on at offset 16.
    if (inflateInit(&stream_) != Z_OK) {
        file_.Abort();
        state_ = State::kClosed;
        AfxThrowMemoryException();
    }
    stream_started_ = true;
    crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
}

void CompressedFile::Write(const void* data, UINT count) {
    if (state_ != State::kWriting)
        AfxThrowFileException(CFileException::genericException, -1, path_);
    // crc32 given a null pointer returns its starting value, so an empty write with null data
    // would wipe the running CRC.
    if (count == 0)
        return;
    const Bytef* bytes = static_cast<const Bytef*>(data);
    crc_ = static_cast<uint32_t>(crc32(crc_, bytes, count));
    length_ += count;
    stream_.next_in = const_cast<Bytef*>(bytes);
    stream_.avail_in = count;
    Deflate(Z_NO_FLUSH);
}

void CompressedFile::Deflate(int flush) {
    for (;;) {
        stream_.next_out = buffer_.data();
        stream_.avail_out = static_cast<uInt>(buffer_.size());
        int result = deflate(&stream_, flush);
        if (result == Z_STREAM_ERROR)
            Fail(CFileException::genericException);
        file_.Write(buffer_.data(), static_cast<UINT>(buffer_.size() - stream_.avail_out));
        // Spare room in buffer_ means deflate has taken all the input; a full buffer_ may leave
        // output pending, so it runs again. That call can return Z_BUF_ERROR with nothing made,
        // which is no failure here.
        if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_out != 0)
            return;
    }
}

void CompressedFile::Close() {
    if (state_ == State::kWriting) {
        Deflate(Z_FINISH);
        EndStream();
        unsigned char trailer[kTrailerSize];
        PutLE(trailer, crc_, 4);
        PutLE(trailer + 4, length_, 8);
        file_.Write(trailer, sizeof trailer);
        unsigned char length[8];
        PutLE(length, length_, 8);
        // Filled in last: if an earlier write throws, the header still says 0.
        file_.Seek(static_cast<LONGLONG>(kLengthOffset), CFile::begin);
        file_.Write(length, sizeof length);
    }
    EndStream();
    file_.Close();
    state_ = State::kClosed;
}

unsigned long CompressedFile::GetLength() const {
    if (state_ == State::kWriting || state_ == State::kClosed)
        return 0;
    ULONGLONG size = file_.GetLength();
    // A cast alone would wrap where unsigned long has 32 bits: 5 GiB would come out as 1 GiB.
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFul : static_cast<unsigned long>(size);
}

UINT CompressedFile::Read(void* buffer, UINT count) {
    if (state_ == State::kFailed)
        AfxThrowFileException(CFileException::genericException, -1, path_);
    if (state_ != State::kReading || count == 0)
        return 0;
    Bytef* into = static_cast<Bytef*>(buffer);
    stream_.next_out = into;
    stream_.avail_out = count;
    bool ended = false;
    // Only the stream's end makes the result shorter than count. When count is just what remains,
    // the end may be seen only by the next call, which then checks the trailer and returns 0.
    while (stream_.avail_out > 0 && !ended) {
        if (stream_.avail_in == 0 && !FillInput())
            Fail(CFileException::endOfFile);
        int result = inflate(&stream_, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            ended = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            Fail(CFileException::genericException);
    }
    UINT delivered = count - stream_.avail_out;
    crc_ = static_cast<uint32_t>(crc32(crc_, into, delivered));
    produced_ += delivered;
    if (produced_ > length_)
        Fail(CFileException::genericException);
    if (ended) {
        CheckTrailerAndEnd();
        EndStream();
        state_ = State::kAtEnd;
    }
    return delivered;
}

bool CompressedFile::FillInput() {
    // Overwrites buffer_ from its start, so it is called only with avail_in at 0; unread bytes
    // would be lost.
    UINT got = file_.Read(buffer_.data(), static_cast<UINT>(buffer_.size()));
    stream_.next_in = buffer_.data();
    stream_.avail_in = got;
    return got > 0;
}

void CompressedFile::ReadRaw(unsigned char* into, size_t count) {
    while (count > 0) {
        if (stream_.avail_in == 0 && !FillInput())
            Fail(CFileException::endOfFile);
        // The trailer may straddle two fills: with 5 of its 12 bytes buffered, 5 are copied,
        // buffer_ is refilled and the other 7 follow.
        size_t taken = count < stream_.avail_in ? count : stream_.avail_in;
        std::memcpy(into, stream_.next_in, taken);
        stream_.next_in += taken;
        stream_.avail_in -= static_cast<uInt>(taken);
        into += taken;
        count -= taken;
    }
}

// The content is sound only when its CRC and both lengths agree and nothing
// follows the trailer.
void CompressedFile::CheckTrailerAndEnd() {
    unsigned char trailer[kTrailerSize];
    ReadRaw(trailer, sizeof trailer);
    if (GetLE(trailer, 4) != crc_ || GetLE(trailer + 4, 8) != length_ || produced_ != length_)
        Fail(CFileException::genericException);
    // Extra bytes may already sit in buffer_, or still be in the file when buffer_ ended exactly
    // with the trailer.
    if (stream_.avail_in != 0 || FillInput())
        Fail(CFileException::genericException);
}

// Also reached from the constructor, where a throw means the destructor never runs, so the stream
// and file are released before throwing.
void CompressedFile::Fail(int cause) {
    EndStream();
    file_.Abort();
    state_ = State::kFailed;
    AfxThrowFileException(cause, -1, path_);
}

// Close, Fail and the destructor can each come here for the same stream; the flag makes sure it is
// freed once.
void CompressedFile::EndStream() {
    if (!stream_started_)
        return;
    if (writing_)
        deflateEnd(&stream_);
    else
        inflateEnd(&stream_);
    stream_started_ = false;
}

} // namespace ekzip::format
