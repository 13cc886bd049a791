#include "packing/pack_batch.h"

#include "format/entry.h"
#include "packing/file_change.h"
#include "packing/listed_file.h"
#include "packing/piece_writer.h"
#include "packing/previous_archive.h"
#include <ekzip/framework/cfile.h>

#include <algorithm>
#include <new>
#include <zlib.h>

namespace ekzip::packing {

namespace {

// Frames the payload_size bytes just placed after the batch's output as the
// item's entry, a piece of length bytes.
void FrameEntry(PackBatch& batch, PackItem& item, uint32_t length, uint32_t payload_size) {
    item.outcome = PackItem::Outcome::kEntry;
    item.header = format::FormatEntryHeader(item.entry_name, length, payload_size);
    item.payload_begin = batch.output_used;
    item.payload_size = payload_size;
    item.input_size = length;
    batch.output_used += payload_size;
}

// Compresses length bytes at input into the batch's output, after what is
// there, and frames the stream under the item's name.
void Encode(PackBatch& batch, PackItem& item, const unsigned char* input, uint32_t length,
            format::Deflater& deflater) {
    size_t bound = compressBound(length);
    unsigned char* out =
        batch.output.Reserve(batch.output_used + bound, batch.output_used) + batch.output_used;
    uint32_t produced = static_cast<uint32_t>(bound);
    if (deflater.Compress(out, produced, input, length) != Z_OK) {
        item.outcome = PackItem::Outcome::kOutOfMemory;
        return;
    }
    FrameEntry(batch, item, length, produced);
}

// Frames the previous archive's entry for the piece when it inflates to the
// piece's bytes: its payload is read to where the stream would go, and
// inflated into the room after the piece in the input.
bool Reuse(PackBatch& batch, PackItem& item, size_t input_at, uint32_t length,
           format::WholeInflater& inflater) {
    const size_t bound = compressBound(length);
    unsigned char* input = nullptr;
    unsigned char* out = nullptr;
    try {
        input =
            batch.input.Reserve(input_at + InputRoom(batch, length), input_at + length) + input_at;
        out =
            batch.output.Reserve(batch.output_used + bound, batch.output_used) + batch.output_used;
    } catch (const std::bad_alloc&) {
        return false; // compressing needs no more than a fresh run has
    }
    uint32_t payload_size = 0;
    if (!batch.previous->Find(item.entry_name, input, length, out, bound, payload_size,
                              input + length, inflater))
        return false;
    FrameEntry(batch, item, length, payload_size);
    return true;
}

// Takes the previous archive's entry for the length bytes at input_at in
// the batch's input when it holds exactly them; else compresses them.
void ReuseOrEncode(PackBatch& batch, PackItem& item, size_t input_at, uint32_t length,
                   PackCodecs& codecs) {
    if (batch.previous && batch.previous->MayHold(item.entry_name, length) &&
        Reuse(batch, item, input_at, length, codecs.inflater))
        return;
    Encode(batch, item, batch.input.data() + input_at, length, codecs.deflater);
}

void EncodeEmpty(PackItem& item) {
    item.outcome = PackItem::Outcome::kEntry;
    item.header = format::FormatEntryHeader(item.entry_name, 0, 0);
    item.input_size = 0;
}

// A file of at most one piece, stored as its one entry.
void PackWholeFile(PackBatch& batch, PackItem& item, PackCodecs& codecs) {
    CFile source;
    CFileException error;
    if (!source.Open(item.path, kListedFileOpening, &error)) {
        item.failure = {error.m_cause, error.m_lOsError};
        // Copies of locked files are made on the calling thread, one at a
        // time, as they would be in a serial run.
        item.outcome = batch.copy_locked ? PackItem::Outcome::kStoreOnCallingThread
                                         : PackItem::Outcome::kOpenFailed;
        return;
    }
    const FileChange change(source);
    const uint64_t length = source.GetLengthAtOpen();
    if (length == 0) {
        item.changed = change.Changed(source, 0, 0);
        return EncodeEmpty(item);
    }
    if (length > batch.piece_limit) {
        item.outcome = PackItem::Outcome::kStoreOnCallingThread; // it grew since the list was made
        return;
    }
    item.wanted = static_cast<uint32_t>(length);
    unsigned char* input = batch.input.Reserve(InputRoom(batch, item.wanted));
    uint32_t got = ReadPiece(source, input, item.wanted);
    item.changed = change.Changed(source, length, got);
    // A file that yields nothing at all is kept as an empty file; one that
    // shrank as what it yielded.
    if (got == 0)
        return EncodeEmpty(item);
    ReuseOrEncode(batch, item, 0, got, codecs);
}

void PackItems(PackBatch& batch, PackCodecs& codecs) {
    for (PackItem& item : batch.items) {
        try {
            if (item.kind == PackItem::Kind::kWholeFile)
                PackWholeFile(batch, item, codecs);
            else if (item.kind == PackItem::Kind::kPiece)
                ReuseOrEncode(batch, item, item.input_begin, item.input_size, codecs);
        } catch (const std::bad_alloc&) {
            // Only this worker's memory ran short: the calling thread does
            // the item again as one thread would, with its own work block.
            item.outcome = PackItem::Outcome::kOutOfMemory;
        } catch (...) {
            item.outcome = PackItem::Outcome::kReadFailed;
            item.read_error = std::current_exception();
            return;
        }
    }
}

} // namespace

PackItem EmptyEntryItem(const std::string& entry_name, const std::string& listed_path) {
    PackItem item;
    item.kind = PackItem::Kind::kEmptyEntry;
    item.path = CString(listed_path);
    item.header = EmptyPiece(entry_name).header;
    return item;
}

void PackBatchItems(PackBatch& batch, PackCodecs& codecs) {
    batch.output_used = 0;
    PackItems(batch, codecs);
    if (std::any_of(batch.items.begin(), batch.items.end(), [](const PackItem& item) {
            return item.kind == PackItem::Kind::kPiece &&
                   item.outcome == PackItem::Outcome::kOutOfMemory;
        }))
        return; // the piece's bytes are read once: the calling thread compresses them
    // What waits for its turn is only the streams: more jobs can then be
    // compressed at once within the same bytes in flight.
    if (batch.spares)
        batch.spares->GiveBack(std::move(batch.input), true);
    else
        batch.input.Release();
    batch.output.ShrinkTo(batch.output_used);
}

} // namespace ekzip::packing
