#include "format/entry_inflater.h"

#include "format/payload_bounds.h"

#include <algorithm>
#include <zlib.h>

namespace ekzip::format {

namespace {

// The inflater's state, ended on every way out.
class Inflater {
public:
    Inflater() : code_(inflateInit(&stream_)) {}
    ~Inflater() {
        if (code_ == Z_OK)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    int init_code() const { return code_; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    int code_;
};

} // namespace

InflateOutcome InflateEntry(ArchiveReader& reader, const EntryHeader& header,
                            InflateBuffer& compressed, InflateBuffer& inflated,
                            const InflateSink& sink) {
    InflateOutcome outcome;
    switch (CheckPayloadBacking(header.length, header.compressed_length, reader.Remaining())) {
    case PayloadBacking::kPayloadCutShort:
        outcome.status = InflateStatus::kCutShort;
        return outcome;
    case PayloadBacking::kLengthTooLarge:
        reader.Skip(header.compressed_length);
        outcome.status = InflateStatus::kUnbacked;
        return outcome;
    case PayloadBacking::kBacked:
        break;
    }
    uint64_t payload_left = header.compressed_length;
    // One byte of room beyond the length tells a stream that runs long.
    const uint32_t out_room = std::min(header.length, kInflateBlock) + 1;
    Inflater inflater;
    if (!compressed.Reserve(std::min(header.compressed_length, kInflateBlock)) ||
        !inflated.Reserve(out_room) || inflater.init_code() != Z_OK) {
        reader.Skip(payload_left);
        outcome.status = InflateStatus::kNoMemory;
        return outcome;
    }
    z_stream& stream = inflater.stream();
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        if (stream.avail_in == 0 && payload_left > 0) {
            uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(payload_left, kInflateBlock));
            if (reader.Read(compressed.data(), want) != want) {
                outcome.status = InflateStatus::kCutShort;
                return outcome;
            }
            payload_left -= want;
            stream.next_in = compressed.data();
            stream.avail_in = want;
        }
        stream.next_out = inflated.data();
        stream.avail_out = out_room;
        code = inflate(&stream, Z_NO_FLUSH);
        size_t made = out_room - stream.avail_out;
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
            reader.Skip(payload_left);
            outcome.status =
                code == Z_MEM_ERROR ? InflateStatus::kNoMemory : InflateStatus::kDamaged;
            outcome.zlib_code = code;
            return outcome;
        }
        if (outcome.produced + made > header.length) {
            reader.Skip(payload_left);
            outcome.status = InflateStatus::kLong;
            return outcome;
        }
        if (made > 0 && !sink(inflated.data(), made)) {
            reader.Skip(payload_left);
            outcome.status = InflateStatus::kSinkRefused;
            return outcome;
        }
        outcome.produced += made;
        // All input taken and the output not filled: the stream has given
        // everything it will without its end.
        if (code != Z_STREAM_END && stream.avail_in == 0 && payload_left == 0 &&
            stream.avail_out > 0)
            break;
    }
    // Bytes after the stream's end are part of the payload, but not of the file.
    reader.Skip(payload_left);
    outcome.status =
        outcome.produced == header.length ? InflateStatus::kExact : InflateStatus::kShort;
    return outcome;
}

} // namespace ekzip::format
