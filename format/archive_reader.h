// Reading a chunked archive: a buffered input over the archive file, opened
// so that nobody else is locked out, and the entry header rules every reader
// of the format shares.
#pragma once

#include "platform/platform.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ekzip::format {

// Names longer than this are consumed to their line feed but not kept: no
// real path is this long, and a hostile archive must not grow a name until
// memory runs out.
constexpr size_t kMaxKeptNameLength = 0x8000;
// A number line keeps this much after its leading blanks and zeros, more
// than any value needs.
constexpr size_t kMaxKeptNumberLength = 64;

struct EntryHeader {
    std::string name;
    uint32_t length = 0;            // the file's bytes this entry holds
    uint32_t compressed_length = 0; // payload bytes after the header
    bool name_cut = false;          // the name ran past kMaxKeptNameLength
    const char* damage = "";        // with HeaderRead::kDamaged, what is wrong
};

enum class HeaderRead {
    kEntry,     // a complete header was read
    kEnd,       // the file ended before the header's first byte
    kCutShort,  // the file ended inside the header
    kDamaged,   // a complete header that the writer cannot have written
    kReadError, // the system failed to read the archive (ArchiveReader::ReadError)
};

class ArchiveReader {
public:
    static constexpr int kEndOfFile = -1;

    // An archive that cannot be opened reads as one that ends at once.
    explicit ArchiveReader(const std::string& path);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool IsOpen() const { return file_ != platform::kNoFile; }
    // Which file is being read, so that nothing is written over it.
    std::optional<platform::FileId> Identity() const;
    // The file's length when it was opened; 0 when it could not be.
    uint64_t Length() const { return length_; }
    uint64_t Position() const { return position_; }
    // Bytes between the position and the end of the file.
    uint64_t Remaining() const { return position_ < length_ ? length_ - position_ : 0; }
    // The read that the system refused, if one was: the one nearest the
    // start of the file. From then on the file ends where that read began
    // for every reader, what lies before it still reading as it is.
    std::optional<platform::FileError> ReadError() const;

    // The next byte as 0..255, or kEndOfFile.
    int ReadByte();
    // Reads up to count bytes; fewer only at the end of the file.
    size_t Read(void* dest, size_t count);
    // Moves forward by count bytes; the position may pass the end, after
    // which every read meets the end of the file.
    void Skip(uint64_t count);
    // Reads up to count bytes from offset, fewer only at the end of the
    // file, without moving the position; safe on several threads at once.
    size_t ReadAt(uint64_t offset, void* dest, size_t count) const;

    // Reads one entry header: the name, the length and the compressed
    // length, each line ended by a line feed. Anything but kEntry means the
    // archive ends here (header.name then holds what was read of the name):
    // every reader stops at a damaged header, since nothing after it can be
    // trusted to be where an entry starts. A header is sound when both
    // numbers are plain decimal numbers (digits only, no sign, blank or
    // leading zero, below 2^32), both are 0 or neither is, and the name
    // holds no control character.
    // A read of the system that fails ends the header as kReadError.
    HeaderRead ReadEntryHeader(EntryHeader& header);

    // Reads one line up to its line feed, which is consumed and not kept,
    // keeping at most max_kept bytes (the rest sets cut). A number line drops
    // the white space before its first kept byte and zeros that cannot
    // change its value. read_any is set once a byte was read. False when the
    // file ends before the line feed.
    bool ReadLine(std::string& line, size_t max_kept, bool number, bool& cut, bool& read_any);

private:
    // Reads the next bytes from the system into the buffer; false at the end.
    bool Refill();
    bool ReadPlainLine(std::string& line, size_t max_kept, bool& cut, bool& read_any);
    bool TakeBufferedHeader(std::string_view& name, std::string_view& length,
                            std::string_view& compressed);
    size_t ReadFromSystem(void* dest, size_t count);
    HeaderRead ReadHeaderLines(EntryHeader& header);
    void NoteReadError(uint64_t offset, const platform::FileError& error) const;

    platform::FileHandle file_ = platform::kNoFile;
    uint64_t length_ = 0;
    uint64_t position_ = 0;     // logical read position in the file
    uint64_t buffer_start_ = 0; // file offset of buffer_[0]
    size_t buffer_fill_ = 0;    // valid bytes in buffer_
    std::vector<unsigned char> buffer_;
    // Set by any thread's read: where the failed read began (UINT64_MAX
    // while none failed) and, under the mutex, what the system said.
    mutable std::atomic<uint64_t> failed_at_{UINT64_MAX};
    mutable std::mutex read_error_mutex_;
    mutable platform::FileError read_error_;
};

// The archive's size, taken once before reading. It is kept whole, not cut
// to 32 bits, so that an archive of 4 GiB or more ends where it really ends.
uint64_t ArchiveSize(const std::string& path);

} // namespace ekzip::format
