// Inflating one entry's payload as a stream: the payload is read from the
// archive and inflated a block at a time, and each block of output goes to a
// sink at once, so that memory stays the same whatever length a header
// declares. Extraction and verify both read payloads this way.
#pragma once

#include "format/archive_reader.h"
#include "format/inflate_buffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ekzip::format {

// The most bytes read or produced in one step.
constexpr uint32_t kInflateBlock = 0x100000;
// A payload up to this size whose length fits one block is inflated whole,
// at once: every entry the writer makes (a chunk's stream of incompressible
// bytes is slightly longer than the chunk).
constexpr uint32_t kWholePayloadLimit = 2 * kInflateBlock;

enum class InflateStatus {
    kExact,       // the stream gave exactly the header's length
    kDamaged,     // the stream does not inflate
    kShort,       // it ends before the header's length
    kLong,        // it goes on past the header's length
    kUnbacked,    // the length is more than the payload can inflate to
    kCutShort,    // the payload runs past the end of the archive
    kReadError,   // the system failed to read the payload
    kNoMemory,    // no room for the work buffers or the inflater
    kSinkRefused, // the sink could not take a block
};

struct InflateOutcome {
    InflateStatus status = InflateStatus::kExact;
    int zlib_code = 0;              // the inflater's code when it failed
    uint64_t produced = 0;          // bytes handed to the sink
    platform::FileError read_error; // with kReadError, what the system said
};

// Whether reading the archive cannot go on after this outcome.
inline bool EndsReading(InflateStatus status) {
    return status == InflateStatus::kCutShort || status == InflateStatus::kReadError;
}

// The outcome of a payload that the archive did not give whole: a read
// error when the system refused a read, otherwise cut short (the file
// shrank while it was read).
InflateOutcome PayloadShortfall(const ArchiveReader& reader);

// Takes a block of inflated bytes; false stops the stream.
using InflateSink = std::function<bool(const unsigned char* bytes, size_t count)>;

// Inflates the payload of an entry with both numbers non-zero and leaves the
// reader right after it, except when the outcome EndsReading.
// Nothing is read or handed on before the sizes are found to be possible.
InflateOutcome InflateEntry(ArchiveReader& reader, const EntryHeader& header,
                            InflateBuffer& compressed, InflateBuffer& inflated,
                            const InflateSink& sink);

// The same for the payload at offset in the archive, read with positioned
// reads, the reader's position left as it is: a payload the walk passed
// over, taken later in its turn.
InflateOutcome InflateEntryAt(const ArchiveReader& reader, uint64_t offset,
                              const EntryHeader& header, InflateBuffer& compressed,
                              InflateBuffer& inflated, const InflateSink& sink);

// Whether an entry's payload is read and inflated whole (FitsInMemory), so
// that it may be read first and inflated later, on another thread.
bool FitsInMemory(const EntryHeader& header);

// Inflates a payload already read whole, whose sizes were found possible,
// with exactly the outcome InflateEntry gives for the same bytes. The sink
// gets the whole file part in one block when it is exact. whole_first false
// streams it through zlib alone, as a payload too large to fit would be.
InflateOutcome InflatePayload(const unsigned char* payload, const EntryHeader& header,
                              InflateBuffer& inflated, const InflateSink& sink,
                              bool whole_first = true);

} // namespace ekzip::format
