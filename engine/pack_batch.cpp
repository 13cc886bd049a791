#include "engine/pack_batch.h"

#include "engine/file_change.h"
#include "engine/listed_file.h"
#include "engine/piece_writer.h"
#include "format/entry.h"
#include "framework/cfile.h"

#include <zlib.h>

namespace ekzip::engine {

namespace {

// Compresses length bytes at input into the batch's output, after what is
// there, and frames the stream under the item's name.
void Encode(PackBatch& batch, PackItem& item, const unsigned char* input, uint32_t length,
            format::Deflater& deflater) {
    size_t bound = compressBound(length);
    unsigned char* out =
        batch.output.Reserve(batch.output_used + bound, batch.output_used) + batch.output_used;
    uint32_t produced = static_cast<uint32_t>(bound);
    if (deflater.Compress(out, produced, input, length) != Z_OK) {
        item.outcome = PackItem::Outcome::kCompressFailed;
        return;
    }
    item.outcome = PackItem::Outcome::kEntry;
    item.header = format::FormatEntryHeader(item.entry_name, length, produced);
    item.payload_begin = batch.output_used;
    item.payload_size = produced;
    item.input_size = length;
    batch.output_used += produced;
}

void EncodeEmpty(PackItem& item) {
    item.outcome = PackItem::Outcome::kEntry;
    item.header = format::FormatEntryHeader(item.entry_name, 0, 0);
    item.input_size = 0;
}

// A file of at most one piece, stored as its one entry.
void PackWholeFile(PackBatch& batch, PackItem& item, format::Deflater& deflater) {
    CFile source;
    CFileException error;
    if (!source.Open(item.path, kListedFileOpening, &error)) {
        item.failure = {error.m_cause, error.m_lOsError};
        // Copies of locked files are made on the calling thread, one at a
        // time, as they would be in a serial run.
        item.outcome =
            batch.copy_locked ? PackItem::Outcome::kStoreHere : PackItem::Outcome::kOpenFailed;
        return;
    }
    const FileChange change(source);
    const uint64_t length = source.GetLengthAtOpen();
    if (length == 0) {
        item.changed = change.Changed(source, 0, 0);
        return EncodeEmpty(item);
    }
    if (length > batch.piece_limit) {
        item.outcome = PackItem::Outcome::kStoreHere; // it grew since the list was made
        return;
    }
    item.wanted = static_cast<uint32_t>(length);
    unsigned char* input = batch.input.Reserve(item.wanted);
    uint32_t got = ReadPiece(source, input, item.wanted);
    item.changed = change.Changed(source, length, got);
    // A file that yields nothing at all is kept as an empty file; one that
    // shrank as what it yielded.
    if (got == 0)
        return EncodeEmpty(item);
    Encode(batch, item, input, got, deflater);
}

void PackItems(PackBatch& batch, format::Deflater& deflater) {
    for (PackItem& item : batch.items) {
        try {
            if (item.kind == PackItem::Kind::kWholeFile)
                PackWholeFile(batch, item, deflater);
            else if (item.kind == PackItem::Kind::kPiece)
                Encode(batch, item, batch.input.data() + item.input_begin, item.input_size,
                       deflater);
        } catch (...) {
            item.outcome = PackItem::Outcome::kReadFailed;
            item.read_error = std::current_exception();
            return;
        }
    }
}

} // namespace

void PackBatchItems(PackBatch& batch, format::Deflater& deflater) {
    batch.output_used = 0;
    PackItems(batch, deflater);
    // What waits for its turn is only the streams: more jobs can then be
    // compressed at once within the same bytes in flight.
    if (batch.spares)
        batch.spares->GiveBack(std::move(batch.input), true);
    else
        batch.input.Release();
    batch.output.ShrinkTo(batch.output_used);
}

} // namespace ekzip::engine
