/*
 * Indexes the entries of an earlier archive by stored name from its headers alone, then hands
 * their payloads to the writer. PieceReuse::Reuse asks LargestPayload how much room the candidates
 * need, makes that room, and lets Find read and inflate them until one yields the piece's bytes.
 * The index is filled in the constructor and only read afterwards; scratch and inflater come from
 * the caller.
 */
#include "packing/previous_archive.h"

#include "format/entry.h"
#include "format/whole_inflate.h"

#include <algorithm>
#include <new>

namespace ekzip::packing {

namespace {

// The name as the header holds it.
std::string StoredName(const std::string& name) {
    // A name of backslashes alone gives npos, which min turns into the size, so substr returns an
    // empty string instead of throwing.
    return name.substr(std::min(name.find_first_not_of('\\'), name.size()));
}

} // namespace

PreviousArchive::PreviousArchive(const std::string& path) : reader_(path) {
    format::EntryHeader header;
    while (reader_.ReadEntryHeader(header) == format::HeaderRead::kEntry) {
        // A payload that runs past the end is where the archive was cut.
        if (header.compressed_length > reader_.Remaining())
            break;
        if (header.length > 0 && !header.name_cut) {
            stored_[header.name].push_back(
                {reader_.Position(), header.length, header.compressed_length});
            ++entries_;
        }
        // Runs for entries left out of the index too, since the next header starts after the
        // payload.
        reader_.Skip(header.compressed_length);
    }
}

const std::vector<PreviousArchive::Stored>*
PreviousArchive::Entries(const std::string& name) const {
    if (stored_.empty())
        return nullptr;
    auto found = stored_.find(StoredName(name));
    return found == stored_.end() ? nullptr : &found->second;
}

bool PreviousArchive::MayHold(const std::string& name, uint32_t length) const {
    return LargestPayload(name, length) > 0;
}

uint32_t PreviousArchive::LargestPayload(const std::string& name, uint32_t length) const {
    // Zero doubles as "no such entry": MayHold and Reuse both read it that way.
    uint32_t largest = 0;
    if (const std::vector<Stored>* entries = Entries(name))
        for (const Stored& stored : *entries)
            if (stored.length == length)
                largest = std::max(largest, stored.compressed_length);
    return largest;
}

bool PreviousArchive::Find(const std::string& name, const unsigned char* bytes, uint32_t length,
                           unsigned char* out, size_t out_room, uint32_t& payload_size,
                           unsigned char* scratch, format::WholeInflater& inflater) const {
    const std::vector<Stored>* entries = Entries(name);
    if (!entries || length == 0)
        return false;
    for (const Stored& stored : *entries) {
        if (stored.length != length || stored.compressed_length > out_room)
            continue;
        // The bytes compared are the bytes copied: read once, into out.
        if (reader_.ReadAt(stored.payload_offset, out, stored.compressed_length) !=
            stored.compressed_length)
            continue;
        if (inflater.InflatesTo(out, stored.compressed_length, bytes, length, scratch)) {
            payload_size = stored.compressed_length;
            return true;
        }
    }
    return false;
}

bool PieceReuse::Reuse(const std::string& name, const unsigned char* input, uint32_t length,
                       unsigned char* out, uint32_t out_room, EncodedPiece& piece) {
    if (!previous_)
        return false;
    const uint32_t largest = previous_->LargestPayload(name, length);
    if (largest == 0)
        return false;
    try {
        // Widened before adding, since a 32-bit length of 0xFFFFFFFF plus 1 would wrap to 0.
        if (scratch_.size() < size_t{length} + 1)
            scratch_.resize(size_t{length} + 1);
        // Sized for the largest candidate, so Find passes over none for lack of room. With
        // out_room 100 and payloads of 80 and 120, the spill gets 120 bytes and even the 80-byte
        // match lands there.
        if (largest > out_room) {
            piece.spill.resize(largest);
            out = piece.spill.data();
            out_room = largest;
        }
    } catch (const std::bad_alloc&) {
        return false; // compressing needs no more than a fresh run has
    }
    uint32_t payload_size = 0;
    if (!previous_->Find(name, input, length, out, out_room, payload_size, scratch_.data(),
                         inflater_))
        return false;
    // May point into piece.spill, so the spill must stay unchanged while the payload is in use.
    piece.payload = out;
    piece.payload_size = payload_size;
    piece.header = format::FormatEntryHeader(name, length, payload_size);
    return true;
}

} // namespace ekzip::packing
