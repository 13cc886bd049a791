// An archive written before, often the very archive a run replaces, whose
// entries the writer copies instead of compressing a piece again. An entry
// is copied only when its payload inflates to exactly the bytes the piece
// holds now, under the name the piece would be stored under: the length,
// the name or the time never decide alone. The new archive is then byte for
// byte the one a fresh run writes, when the previous one was written with
// the same settings. An archive that is missing, damaged or cut short
// offers the entries before the damage, or none.
#pragma once

#include "format/archive_reader.h"
#include "format/whole_inflate.h"
#include "packing/piece_writer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ekzip::packing {

class PreviousArchive {
public:
    // Walks the headers of the archive at path; its payloads are read as
    // pieces ask for them, by any thread.
    explicit PreviousArchive(const std::string& path);
    PreviousArchive(const PreviousArchive&) = delete;
    PreviousArchive& operator=(const PreviousArchive&) = delete;

    // Whether an entry of this stored name holds the length bytes at bytes
    // (the header rule drops leading backslashes from the name). If so, its
    // payload is copied to out, whose room is out_room bytes, and
    // payload_size is set. scratch is room for length + 1 bytes, inflated
    // into by the calling thread's inflater.
    bool Find(const std::string& name, const unsigned char* bytes, uint32_t length,
              unsigned char* out, size_t out_room, uint32_t& payload_size, unsigned char* scratch,
              format::WholeInflater& inflater) const;
    // Whether any entry of this name holds length bytes: the cheap test
    // before the room for Find is made.
    bool MayHold(const std::string& name, uint32_t length) const;
    // The largest payload an entry of this name and length has.
    uint32_t LargestPayload(const std::string& name, uint32_t length) const;

    size_t entries() const { return entries_; }

private:
    struct Stored {
        uint64_t payload_offset = 0;
        uint32_t length = 0;
        uint32_t compressed_length = 0;
    };
    const std::vector<Stored>* Entries(const std::string& name) const;

    format::ArchiveReader reader_;
    // By stored name; two files of one name (bare names) give two entries.
    std::unordered_map<std::string, std::vector<Stored>> stored_;
    size_t entries_ = 0;
};

// The serial writer's use of a previous archive: its scratch and inflater,
// kept from piece to piece. Without an archive it finds nothing.
class PieceReuse {
public:
    void Use(const PreviousArchive* previous) { previous_ = previous; }
    const PreviousArchive* previous() const { return previous_; }

    // Frames the previous archive's entry as piece when it holds exactly the
    // length bytes at input under name; its payload goes to out when it
    // fits out_room bytes, else to piece.spill. False leaves the piece to
    // be compressed.
    bool Reuse(const std::string& name, const unsigned char* input, uint32_t length,
               unsigned char* out, uint32_t out_room, EncodedPiece& piece);

private:
    const PreviousArchive* previous_ = nullptr;
    std::vector<unsigned char> scratch_;
    format::WholeInflater inflater_;
};

} // namespace ekzip::packing
