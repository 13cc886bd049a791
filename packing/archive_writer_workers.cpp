// When the writer's steps are taken beside the workers: small files go to
// the workers in batches and large files are read here and cut into pieces
// for them; what a host sees of each item comes when its batch is delivered,
// in list order. When memory runs short, the workers go and the rest of the
// run is the one-thread run, from the item that could not be had.

#include "packing/archive_writer.h"

#include "format/entry.h"
#include "platform/platform.h"

#include <algorithm>
#include <optional>

namespace ekzip::packing {

namespace {

// got bytes read of a piece of piece bytes, for a worker to compress.
PackItem PieceItem(const std::string& listed_path, std::string name, uint32_t got, uint32_t piece) {
    PackItem item;
    item.kind = PackItem::Kind::kPiece;
    item.path = CString(listed_path);
    item.entry_name = std::move(name);
    item.input_size = got;
    item.wanted = piece;
    return item;
}

} // namespace

bool ArchiveWriter::CanWriteNow() const {
    return !workers_ || writing_in_order_;
}

void ArchiveWriter::DeliverInListOrder(PackItem item) {
    if (CanWriteNow())
        DeliverUnpacked(item);
    else
        workers_->Add(std::move(item), 0);
}

void ArchiveWriter::AddForWorkers(PackItem item) {
    if (item.kind != PackItem::Kind::kWholeFile) {
        workers_->Add(std::move(item), 0);
        return;
    }
    // The size only sorts files into those a worker opens whole and those
    // opened here and cut into pieces for the workers; the worker takes
    // the length again as it opens the file. The identity keeps two paths
    // to one file from being open at once, where the exclusive opening of
    // the one would refuse the other.
    std::optional<platform::RecordedFile> recorded = platform::GetRecordedFile(item.path.str());
    const bool same_file_in_flight = recorded && workers_->InFlight(recorded->id);
    if (recorded)
        item.file_id = recorded->id;
    if (!recorded || recorded->size <= piece_limit_) {
        if (same_file_in_flight)
            item.kind = PackItem::Kind::kSameFileAgain;
        workers_->Add(std::move(item), same_file_in_flight || !recorded ? 0 : recorded->size);
        return;
    }
    if (same_file_in_flight)
        DeliverAllInFlight();
    else
        workers_->Submit();
    StoreListedFile(item.path, item.entry_name);
}

// Short of memory, the rest of the file, and of the run, is stored as one
// thread stores it.
ArchiveWriter::Stored ArchiveWriter::StorePiecesOnWorkers(CFile& source,
                                                          const std::string& entry_name,
                                                          const std::string& listed_path,
                                                          uint64_t length, uint64_t& read) {
    workers_->Submit();
    if (!GrowBlockForFirstPiece(static_cast<uint32_t>(std::min<uint64_t>(length, piece_limit_))))
        return Stored::kNoMemory;
    uint32_t index = 0;
    for (uint64_t remaining = length; remaining > 0 && failed_path_.empty(); ++index) {
        if (!workers_)
            return StorePiecesNow(source, entry_name, listed_path, length, read, index);
        uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(remaining, piece_limit_));
        // The piece is read only once there is room for it in flight.
        workers_->MakeRoomForPiece(piece);
        if (!failed_path_.empty())
            break;
        if (!TakePieceInput(piece)) // the run went on alone: from this piece on, as one thread
            return StorePiecesNow(source, entry_name, listed_path, length, read, index);
        uint32_t got = ReadPiece(source, workers_->piece_input(), piece);
        read += got;
        if (got == 0) {
            if (index == 0)
                DeliverInListOrder(EmptyEntryItem(entry_name, listed_path));
            break;
        }
        std::string name = piece == length ? entry_name : format::ChunkName(entry_name, index);
        workers_->SubmitPiece(PieceItem(listed_path, std::move(name), got, piece), piece);
        if (got < piece)
            break;
        remaining -= piece;
    }
    if (workers_)
        workers_->Submit();
    return failed_path_.empty() ? Stored::kStored : Stored::kNoMemory;
}

// The pieces are cut by the piece limit that the serial run has at this
// file: the block grows for the first piece before any is read.
bool ArchiveWriter::GrowBlockForFirstPiece(uint32_t first) {
    if (first <= block_.input_size())
        return true;
    DeliverAllInFlight();
    if (!failed_path_.empty())
        return false;
    if (workers_ && !block_.TryFit(first, piece_limit_)) {
        workers_->NoteShortOfMemory();
        DropWorkersIfShortOfMemory();
    }
    return true;
}

bool ArchiveWriter::TakePieceInput(uint32_t piece) {
    DropWorkersIfShortOfMemory();
    if (!workers_)
        return false;
    if (workers_->TakePieceInput(piece))
        return true;
    DropWorkersIfShortOfMemory();
    return false;
}

void ArchiveWriter::DeliverBatch(PackBatch& batch) {
    // Once a batch is set aside, every batch after it waits for its turn.
    if (after_workers_.empty() && DeliverItems(batch))
        return;
    after_workers_.push_back(std::move(batch));
}

bool ArchiveWriter::DeliverItems(PackBatch& batch) {
    const bool was_writing_in_order = writing_in_order_;
    writing_in_order_ = true;
    bool delivered = true;
    // A run that gives up writes nothing after the failed piece.
    for (; batch.delivered < batch.items.size() && failed_path_.empty(); ++batch.delivered) {
        if (!DeliverItem(batch, batch.items[batch.delivered])) {
            delivered = false;
            break;
        }
    }
    writing_in_order_ = was_writing_in_order;
    return delivered;
}

void ArchiveWriter::DeliverAllInFlight() {
    workers_->DeliverAll();
    DropWorkersIfShortOfMemory();
}

void ArchiveWriter::DropWorkersIfShortOfMemory() {
    if (!workers_ || !workers_->short_of_memory())
        return;
    // Whatever is gathered goes too, so that every item set aside has been
    // through a worker.
    workers_->DeliverAll();
    workers_.reset();
    std::deque<PackBatch> set_aside = std::move(after_workers_);
    after_workers_.clear();
    for (PackBatch& batch : set_aside)
        DeliverBatch(batch);
}

} // namespace ekzip::packing
