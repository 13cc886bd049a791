// DoZip2: the chunked archive writer, driving ArchiveWriter over FileList.
// The steps of a run; what differs beside the workers is only when each is
// taken (archive_writer_workers.cpp).

#include "packing/archive_writer.h"

#include "format/entry.h"
#include "format/storable_name.h"
#include "packing/file_change.h"
#include "packing/left_out.h"
#include "packing/listed_file.h"
#include "packing/piece_writer.h"
#include "platform/platform.h"

#include <algorithm>

namespace ekzip::packing {

namespace {

PackItem ListedItem(ArchiveWriter::Listed kind, CString path, std::string entry_name,
                    const char* reason) {
    PackItem item;
    item.kind = kind == ArchiveWriter::Listed::kDatabase         ? PackItem::Kind::kNote
                : kind == ArchiveWriter::Listed::kUnstorableName ? PackItem::Kind::kUnstorableName
                                                                 : PackItem::Kind::kWholeFile;
    item.path = std::move(path);
    item.entry_name = std::move(entry_name);
    item.reason = reason;
    return item;
}

} // namespace

ArchiveWriter::~ArchiveWriter() = default;

ArchiveWriter::ArchiveWriter(CFile& archive, uint64_t files_total, uint64_t bytes_total,
                             unsigned threads, bool boxes, bool copy_locked,
                             std::function<CString()> copy_folder, format::Compression compression)
    : archive_(archive), deflater_(compression), piece_limit_(format::kChunkSize), boxes_(boxes),
      copy_locked_(copy_locked), copy_folder_(std::move(copy_folder)) {
    progress_.work = Progress::Work::kPacking;
    progress_.files_total = files_total;
    progress_.bytes_total = bytes_total;
    if (threads > 1)
        workers_ = std::make_unique<BatchQueue>(threads, compression, piece_limit_, copy_locked_,
                                                [this](PackBatch& batch) { DeliverBatch(batch); });
}

void ArchiveWriter::ReuseFrom(const PreviousArchive* previous) {
    reuse_.Use(previous);
    if (workers_)
        workers_->ReuseFrom(previous);
}

bool ArchiveWriter::Add(Listed kind, CString path, std::string entry_name, const char* reason) {
    DropWorkersIfShortOfMemory();
    if (!failed_path_.empty())
        return false;
    PackItem item = ListedItem(kind, std::move(path), std::move(entry_name), reason);
    if (workers_)
        AddForWorkers(std::move(item));
    else if (item.kind == PackItem::Kind::kWholeFile)
        StoreListedFile(item.path, item.entry_name);
    else
        DeliverUnpacked(item);
    return failed_path_.empty();
}

bool ArchiveWriter::LeaveOut(const std::function<void()>& tell) {
    if (!failed_path_.empty())
        return false;
    if (workers_) {
        // Rare: the files in flight are written first, as if in one thread.
        DeliverAllInFlight();
        if (!failed_path_.empty())
            return false;
    }
    tell();
    CountFileDone();
    return true;
}

void ArchiveWriter::StoreListedFile(const CString& path, const std::string& entry_name) {
    CFile source;
    platform::FileError failure;
    if (!CanWriteNow() && copy_locked_ && !source.Open(path, kListedFileOpening, nullptr)) {
        // Copies land in one folder under their file's name: make them one
        // at a time, once every file before this one is dealt with.
        DeliverAllInFlight();
    }
    if (!source.IsOpen() && !OpenListedFile(path, copy_locked_, copy_folder_, source, failure)) {
        ReportOpenFailure(path, failure);
        return;
    }
    bool changed = false;
    Stored stored = StoreFile(source, entry_name, path.str(), &changed);
    source.Close();
    if (stored == Stored::kNoMemory) {
        if (failed_path_.empty())
            failed_path_ = path.str();
        return;
    }
    PackItem item;
    item.kind = PackItem::Kind::kFileEnd;
    item.path = path;
    item.changed = changed;
    if (stored == Stored::kNameUnstorable) {
        item.kind = PackItem::Kind::kUnstorableName;
        item.reason = format::UnstorableChunkedNameReason(entry_name);
    }
    DeliverInListOrder(std::move(item));
}

void ArchiveWriter::ReportOpenFailure(const CString& path, const platform::FileError& failure) {
    PackItem item;
    item.kind = PackItem::Kind::kLeftOut;
    item.path = path;
    item.failure = failure;
    DeliverInListOrder(std::move(item));
}

ArchiveWriter::Stored ArchiveWriter::StoreFile(CFile& source, const std::string& entry_name,
                                               const std::string& listed_path, bool* changed) {
    if (!failed_path_.empty())
        return Stored::kNoMemory;
    const FileChange change(source);
    // 64-bit, so that a file of 4 GiB or more is stored as all its chunks.
    const uint64_t length = source.GetLengthAtOpen();
    uint64_t read = 0;
    Stored stored = Stored::kStored;
    if (length == 0)
        DeliverInListOrder(EmptyEntryItem(entry_name, listed_path));
    else if (length > piece_limit_ && format::UnstorableChunkedNameReason(entry_name))
        return Stored::kNameUnstorable; // nothing of it is written
    else if (CanWriteNow())
        stored = StorePiecesNow(source, entry_name, listed_path, length, read);
    else
        stored = StorePiecesOnWorkers(source, entry_name, listed_path, length, read);
    if (changed && stored == Stored::kStored)
        *changed = change.Changed(source, length, read);
    return stored;
}

ArchiveWriter::Stored ArchiveWriter::StorePiecesNow(CFile& source, const std::string& entry_name,
                                                    const std::string& listed_path, uint64_t length,
                                                    uint64_t& read, uint32_t index) {
    for (uint64_t remaining = length - read; remaining > 0; ++index) {
        uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(remaining, piece_limit_));
        if (!block_.Fit(piece, piece_limit_))
            return Stored::kNoMemory;
        // A smaller work block may have split a file that fitted one piece.
        if (index == 0 && piece != length && format::UnstorableChunkedNameReason(entry_name))
            return Stored::kNameUnstorable;
        uint32_t got = ReadPiece(source, block_.input(), piece);
        read += got;
        if (got == 0) {
            // The file shrank to a piece boundary; one that yielded nothing
            // at all is kept as an empty file.
            if (index == 0)
                WritePiece(archive_, EmptyPiece(entry_name));
            return Stored::kStored;
        }
        std::string name = piece == length ? entry_name : format::ChunkName(entry_name, index);
        EncodedPiece encoded;
        if (!EncodeInWorkBlock(block_.input(), got, name, encoded))
            return Stored::kNoMemory; // the compressor could not get its own memory
        WritePiece(archive_, encoded);
        progress_.bytes_done += got;
        Report(listed_path);
        if (got < piece)
            return Stored::kStored; // the file shrank: what it yielded is all there is
        remaining -= piece;
    }
    return Stored::kStored;
}

bool ArchiveWriter::EncodeInWorkBlock(const unsigned char* input, uint32_t length,
                                      const std::string& name, EncodedPiece& encoded) {
    return reuse_.Reuse(name, input, length, block_.output(), block_.output_size(), encoded) ||
           EncodePiece(deflater_, input, length, name, block_.output(), block_.output_size(),
                       encoded) == Z_OK;
}

bool ArchiveWriter::DeliverItem(const PackBatch& batch, const PackItem& item) {
    if (item.kind == PackItem::Kind::kWholeFile || item.kind == PackItem::Kind::kPiece)
        return DeliverPacked(batch, item);
    DeliverUnpacked(item);
    return true;
}

void ArchiveWriter::DeliverUnpacked(const PackItem& item) {
    switch (item.kind) {
    case PackItem::Kind::kNote:
        ReportNote(item.path, item.reason);
        CountFileDone();
        return;
    case PackItem::Kind::kUnstorableName:
        ReportUnstorableName(boxes_, item.path, item.reason);
        CountFileDone();
        return;
    case PackItem::Kind::kLeftOut:
        ReportLeftOut(boxes_, item.path, "error code = " + std::to_string(item.failure.cause),
                      item.failure.cause, platform::DescribeOpenFailure(item.failure));
        CountFileDone();
        return;
    case PackItem::Kind::kFileEnd:
        if (item.changed)
            ReportChanged(boxes_, item.path);
        CountFileDone();
        return;
    case PackItem::Kind::kEmptyEntry:
        archive_.Write(item.header.data(), item.header.size());
        return;
    case PackItem::Kind::kSameFileAgain:
        StoreListedFile(item.path, item.entry_name);
        return;
    case PackItem::Kind::kWholeFile:
    case PackItem::Kind::kPiece:
        return;
    }
}

bool ArchiveWriter::DeliverPacked(const PackBatch& batch, const PackItem& item) {
    if (item.outcome == PackItem::Outcome::kOpenFailed) {
        ReportOpenFailure(item.path, item.failure);
        return true;
    }
    if (item.outcome == PackItem::Outcome::kStoreOnCallingThread) {
        StoreListedFile(item.path, item.entry_name);
        return true;
    }
    if (item.outcome == PackItem::Outcome::kOutOfMemory && workers_) {
        workers_->NoteShortOfMemory();
        return false;
    }
    // The work block grows in list order, as in a serial run, so that a
    // shortage of memory ends the run or cuts the pieces at the same file.
    // Beside the workers only a block that needs no halving is taken; the
    // rest waits until the run goes on alone, as one thread has it.
    const uint32_t piece = std::min(item.wanted, piece_limit_);
    if (piece > 0 && workers_ && !block_.TryFit(piece, piece_limit_)) {
        workers_->NoteShortOfMemory();
        return false;
    }
    uint32_t fitted = piece;
    const bool fits = piece == 0 || block_.Fit(fitted, piece_limit_);
    if (fits && fitted == item.wanted)
        WritePacked(batch, item);
    else if (fits && item.kind == PackItem::Kind::kWholeFile)
        StoreListedFile(item.path, item.entry_name); // the limit fell: cut as a serial run cuts it
    else
        failed_path_ = item.path.str(); // no block, or a piece cut already, too long now
    return true;
}

void ArchiveWriter::WritePacked(const PackBatch& batch, const PackItem& item) {
    if (item.outcome == PackItem::Outcome::kReadFailed)
        std::rethrow_exception(item.read_error);
    if (item.outcome == PackItem::Outcome::kOutOfMemory) {
        StoreWhatWorkerCouldNot(batch, item);
        return;
    }
    archive_.Write(item.header.data(), item.header.size());
    if (item.payload_size > 0)
        archive_.Write(batch.output.data() + item.payload_begin, item.payload_size);
    if (item.input_size > 0) {
        progress_.bytes_done += item.input_size;
        Report(item.path.str());
    }
    if (item.kind == PackItem::Kind::kWholeFile) {
        if (item.changed)
            ReportChanged(boxes_, item.path);
        CountFileDone();
    }
}

// A whole file is opened again; a piece is compressed from the bytes the
// calling thread read into the batch, as StorePiecesNow does.
void ArchiveWriter::StoreWhatWorkerCouldNot(const PackBatch& batch, const PackItem& item) {
    if (item.kind == PackItem::Kind::kWholeFile) {
        StoreListedFile(item.path, item.entry_name);
        return;
    }
    EncodedPiece encoded;
    if (!EncodeInWorkBlock(batch.input.data() + item.input_begin, item.input_size, item.entry_name,
                           encoded)) {
        failed_path_ = item.path.str();
        return;
    }
    WritePiece(archive_, encoded);
    progress_.bytes_done += item.input_size;
    Report(item.path.str());
}

void ArchiveWriter::CountFileDone() {
    ++progress_.files_done;
}

ArchiveWriter::Stored ArchiveWriter::Finish() {
    if (workers_)
        DeliverAllInFlight();
    if (!failed_path_.empty())
        return Stored::kNoMemory;
    archive_.Flush();
    block_.Release();
    progress_.finished = true;
    Report("");
    return Stored::kStored;
}

void ArchiveWriter::GiveUp() {
    workers_.reset();
    after_workers_.clear();
    block_.Release();
    progress_.finished = true;
    Report("");
}

void ArchiveWriter::Report(const std::string& listed_path) {
    progress_.current_path = listed_path.c_str();
    CurrentUserInterface().ReportProgress(progress_);
    progress_.current_path = "";
}

} // namespace ekzip::packing
