#include "format/entry_inflater.h"

#include "format/payload_bounds.h"
#include "format/whole_inflate.h"

#include <algorithm>
#include <optional>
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

// Where the payload's bytes come from: the archive as it is read, or a
// payload already held whole in memory. Read gives the next want bytes, or
// false when the payload is cut short; SkipRest passes what was not read.
class PayloadSource {
public:
    virtual ~PayloadSource() = default;
    virtual bool Read(const unsigned char*& data, uint32_t want) = 0;
    virtual void SkipRest(uint64_t left) = 0;
};

class ReaderSource : public PayloadSource {
public:
    ReaderSource(ArchiveReader& reader, InflateBuffer& buffer) : reader_(reader), buffer_(buffer) {}
    bool Read(const unsigned char*& data, uint32_t want) override {
        data = buffer_.data();
        return reader_.Read(buffer_.data(), want) == want;
    }
    void SkipRest(uint64_t left) override { reader_.Skip(left); }

private:
    ArchiveReader& reader_;
    InflateBuffer& buffer_;
};

// The archive read at a payload's place, for a payload the walk passed.
class PositionedSource : public PayloadSource {
public:
    PositionedSource(const ArchiveReader& reader, uint64_t offset, InflateBuffer& buffer)
        : reader_(reader), offset_(offset), buffer_(buffer) {}
    bool Read(const unsigned char*& data, uint32_t want) override {
        data = buffer_.data();
        const bool whole = reader_.ReadAt(offset_, buffer_.data(), want) == want;
        offset_ += want;
        return whole;
    }
    void SkipRest(uint64_t) override {}

private:
    const ArchiveReader& reader_;
    uint64_t offset_;
    InflateBuffer& buffer_;
};

class MemorySource : public PayloadSource {
public:
    explicit MemorySource(const unsigned char* payload) : next_(payload) {}
    bool Read(const unsigned char*& data, uint32_t want) override {
        data = next_;
        next_ += want;
        return true;
    }
    void SkipRest(uint64_t) override {}

private:
    const unsigned char* next_;
};

// The streaming inflater over either source; the payload's sizes are known
// to be possible.
InflateOutcome InflateFrom(PayloadSource& source, const EntryHeader& header,
                           InflateBuffer& inflated, const InflateSink& sink) {
    InflateOutcome outcome;
    uint64_t payload_left = header.compressed_length;
    // One byte of room beyond the length tells a stream that runs long.
    const uint32_t out_room = std::min(header.length, kInflateBlock) + 1;
    Inflater inflater;
    if (!inflated.Reserve(out_room) || inflater.init_code() != Z_OK) {
        source.SkipRest(payload_left);
        outcome.status = InflateStatus::kNoMemory;
        return outcome;
    }
    z_stream& stream = inflater.stream();
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        if (stream.avail_in == 0 && payload_left > 0) {
            uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(payload_left, kInflateBlock));
            const unsigned char* data = nullptr;
            if (!source.Read(data, want)) {
                outcome.status = InflateStatus::kCutShort;
                return outcome;
            }
            payload_left -= want;
            stream.next_in = const_cast<unsigned char*>(data);
            stream.avail_in = want;
        }
        stream.next_out = inflated.data();
        stream.avail_out = out_room;
        code = inflate(&stream, Z_NO_FLUSH);
        size_t made = out_room - stream.avail_out;
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
            source.SkipRest(payload_left);
            outcome.status =
                code == Z_MEM_ERROR ? InflateStatus::kNoMemory : InflateStatus::kDamaged;
            outcome.zlib_code = code;
            return outcome;
        }
        if (outcome.produced + made > header.length) {
            source.SkipRest(payload_left);
            outcome.status = InflateStatus::kLong;
            return outcome;
        }
        if (made > 0 && !sink(inflated.data(), made)) {
            source.SkipRest(payload_left);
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
    source.SkipRest(payload_left);
    outcome.status =
        outcome.produced == header.length ? InflateStatus::kExact : InflateStatus::kShort;
    return outcome;
}

} // namespace

InflateOutcome PayloadShortfall(const ArchiveReader& reader) {
    InflateOutcome outcome;
    outcome.status = InflateStatus::kCutShort;
    if (std::optional<platform::FileError> error = reader.ReadError()) {
        outcome.status = InflateStatus::kReadError;
        outcome.read_error = *error;
    }
    return outcome;
}

bool FitsInMemory(const EntryHeader& header) {
    return header.length <= kInflateBlock && header.compressed_length <= kWholePayloadLimit;
}

InflateOutcome InflatePayload(const unsigned char* payload, const EntryHeader& header,
                              InflateBuffer& inflated, const InflateSink& sink, bool whole_first) {
    // The whole stream at once where it fits; a stream that is not exactly
    // right is read again by zlib, whose outcome is the one that counts.
    uint32_t produced = 0;
    if (whole_first && inflated.Reserve(header.length + 1) &&
        inflated.inflater().Inflate(inflated.data(), header.length, payload,
                                    header.compressed_length, produced) == Z_OK &&
        produced == header.length) {
        InflateOutcome outcome;
        outcome.produced = produced;
        if (produced > 0 && !sink(inflated.data(), produced)) {
            outcome.produced = 0;
            outcome.status = InflateStatus::kSinkRefused;
        }
        return outcome;
    }
    MemorySource source(payload);
    return InflateFrom(source, header, inflated, sink);
}

namespace {

// InflateEntry over either way of reading the archive; remaining is what
// the archive holds from the payload's start.
InflateOutcome InflateFromArchive(PayloadSource& source, const ArchiveReader& reader,
                                  uint64_t remaining, const EntryHeader& header,
                                  InflateBuffer& compressed, InflateBuffer& inflated,
                                  const InflateSink& sink) {
    InflateOutcome outcome;
    switch (CheckPayloadBacking(header.length, header.compressed_length, remaining)) {
    case PayloadBacking::kPayloadCutShort:
        outcome.status = InflateStatus::kCutShort;
        return outcome;
    case PayloadBacking::kLengthTooLarge:
        source.SkipRest(header.compressed_length);
        outcome.status = InflateStatus::kUnbacked;
        return outcome;
    case PayloadBacking::kBacked:
        break;
    }
    const bool whole = FitsInMemory(header);
    if (!compressed.Reserve(whole ? header.compressed_length
                                  : std::min(header.compressed_length, kInflateBlock))) {
        source.SkipRest(header.compressed_length);
        outcome.status = InflateStatus::kNoMemory;
        return outcome;
    }
    if (whole) {
        const unsigned char* payload = nullptr;
        if (!source.Read(payload, header.compressed_length))
            return PayloadShortfall(reader);
        return InflatePayload(payload, header, inflated, sink);
    }
    outcome = InflateFrom(source, header, inflated, sink);
    if (outcome.status == InflateStatus::kCutShort) {
        const uint64_t produced = outcome.produced;
        outcome = PayloadShortfall(reader);
        outcome.produced = produced;
    }
    return outcome;
}

} // namespace

InflateOutcome InflateEntry(ArchiveReader& reader, const EntryHeader& header,
                            InflateBuffer& compressed, InflateBuffer& inflated,
                            const InflateSink& sink) {
    ReaderSource source(reader, compressed);
    return InflateFromArchive(source, reader, reader.Remaining(), header, compressed, inflated,
                              sink);
}

InflateOutcome InflateEntryAt(const ArchiveReader& reader, uint64_t offset,
                              const EntryHeader& header, InflateBuffer& compressed,
                              InflateBuffer& inflated, const InflateSink& sink) {
    PositionedSource source(reader, offset, compressed);
    const uint64_t remaining = offset < reader.Length() ? reader.Length() - offset : 0;
    return InflateFromArchive(source, reader, remaining, header, compressed, inflated, sink);
}

} // namespace ekzip::format
