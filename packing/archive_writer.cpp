// DoZip2: the chunked archive writer, driving ArchiveWriter over FileList.

#include "packing/archive_writer.h"

#include "base/ordered_pipeline.h"
#include "format/entry.h"
#include "format/storable_name.h"
#include "framework/memory_guard.h"
#include "packing/archive_replacement.h"
#include "packing/file_change.h"
#include "packing/left_out.h"
#include "packing/listed_file.h"
#include "packing/piece_writer.h"
#include "packing/stored_entry_names.h"
#include "platform/platform.h"

#include <algorithm>
#include <new>
#include <optional>

namespace ekzip::packing {

namespace {

// Bytes of jobs in flight at most: input and room for its stream while a
// job waits or is compressed, its streams alone once it is done. Enough to
// keep 16 workers on pieces of 1 MiB with the finished ones waiting behind
// a slow one; with the file list of a large tree and the compressors' own
// state, a run then stays below 64 MiB. Each job counts at least kJobFloor.
constexpr size_t kBytesInFlight = 44u << 20;
constexpr size_t kJobFloor = 4096;
// A job gathers small files up to this many bytes or files: handing over
// costs more than packing one tiny file.
constexpr uint64_t kBatchBytes = 256u << 10;
constexpr size_t kBatchFiles = 64;
// What an item of a job costs besides its bytes: its names and outcome.
constexpr uint64_t kItemBytes = 1024;

// What a job of n input bytes may hold at once: the input and its stream.
uint64_t JobBytes(uint64_t input) {
    return input + compressBound(static_cast<uLong>(std::min<uint64_t>(input, 1u << 30)));
}

// What the pipeline counts for a batch: its buffers and items, or what it
// is expected to need when that is more.
size_t JobCost(const PackBatch& batch, uint64_t expected) {
    uint64_t held = HeldBytes(batch) + kItemBytes * batch.items.size();
    return static_cast<size_t>(std::max({uint64_t{kJobFloor}, expected, held}));
}

// A job of the pipeline. Its type is local to this file, so that nothing
// the pipeline instantiates for it leaves the library.
struct BatchJob {
    PackBatch batch;
};

} // namespace

struct ParallelPieces : base::OrderedPipeline<BatchJob, format::Deflater> {
    using OrderedPipeline::OrderedPipeline;
};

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
        pipeline_ = std::make_unique<ParallelPieces>(
            threads, kBytesInFlight,
            [compression](BatchJob& job, format::Deflater& deflater) {
                deflater.Use(compression);
                PackBatchItems(job.batch, deflater);
            },
            [](const BatchJob& job) { return JobCost(job.batch, 0); });
    batch_ = NewBatch();
}

bool ArchiveWriter::Add(Listed kind, CString path, std::string entry_name, const char* reason) {
    GoOnAloneIfShort();
    if (!failed_path_.empty())
        return false;
    PackItem item;
    item.kind = kind == Listed::kDatabase         ? PackItem::Kind::kNote
                : kind == Listed::kUnstorableName ? PackItem::Kind::kUnstorableName
                                                  : PackItem::Kind::kWholeFile;
    item.path = std::move(path);
    item.entry_name = std::move(entry_name);
    item.reason = reason;
    if (!pipeline_) {
        if (item.kind == PackItem::Kind::kWholeFile)
            StoreHere(item.path, item.entry_name);
        else
            DeliverItem(batch_, item);
        return failed_path_.empty();
    }
    if (item.kind != PackItem::Kind::kWholeFile) {
        AddToBatch(std::move(item), 0);
        return failed_path_.empty();
    }
    // The size only sorts files into those a worker opens whole and those
    // opened here and cut into pieces for the workers; the worker takes
    // the length again as it opens the file. The identity keeps two paths
    // to one file from being open at once, where the exclusive opening of
    // the one would refuse the other.
    std::optional<platform::RecordedFile> recorded = platform::GetRecordedFile(item.path.str());
    const bool again = recorded && InFlight(recorded->id);
    if (recorded)
        item.file_id = recorded->id;
    if (!recorded || recorded->size <= piece_limit_) {
        if (again)
            item.kind = PackItem::Kind::kStoreInTurn;
        CountInFlight(item.file_id);
        AddToBatch(std::move(item), again || !recorded ? 0 : recorded->size);
        return failed_path_.empty();
    }
    if (again)
        DeliverEverything();
    SubmitBatch();
    StoreHere(item.path, item.entry_name);
    return failed_path_.empty();
}

void ArchiveWriter::DeliverEverything() {
    SubmitBatch();
    delivering_ = true;
    pipeline_->Finish([this](BatchJob& job) { DeliverBatch(job.batch); });
    delivering_ = false;
    GoOnAloneIfShort();
}

void ArchiveWriter::GoOnAloneIfShort() {
    if (!short_of_memory_ || !pipeline_)
        return;
    // Whatever is gathered goes too, so that every item set aside has been
    // through a worker.
    SubmitBatch();
    pipeline_->Finish([this](BatchJob& job) { DeliverBatch(job.batch); });
    pipeline_.reset();
    spares_.Clear();
    std::deque<PackBatch> set_aside = std::move(set_aside_);
    set_aside_.clear();
    for (PackBatch& batch : set_aside)
        DeliverBatch(batch);
}

bool ArchiveWriter::InFlight(const platform::FileId& id) const {
    return in_flight_.find(id) != in_flight_.end();
}

void ArchiveWriter::CountInFlight(const std::optional<platform::FileId>& id) {
    if (id)
        ++in_flight_[*id];
}

void ArchiveWriter::CountDelivered(const std::optional<platform::FileId>& id) {
    if (!id)
        return;
    auto found = in_flight_.find(*id);
    if (found != in_flight_.end() && --found->second == 0)
        in_flight_.erase(found);
}

bool ArchiveWriter::LeaveOut(const std::function<void()>& tell) {
    if (!failed_path_.empty())
        return false;
    if (pipeline_) {
        // Rare: the files in flight are written first, as if in one thread.
        DeliverEverything();
        if (!failed_path_.empty())
            return false;
    }
    tell();
    FileDone();
    return true;
}

void ArchiveWriter::StoreHere(const CString& path, const std::string& entry_name) {
    CFile source;
    platform::FileError failure;
    if (!InTurn() && copy_locked_ && !source.Open(path, kListedFileOpening, nullptr)) {
        // Copies land in one folder under their file's name: make them one
        // at a time, once every file before this one is dealt with.
        DeliverEverything();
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
    SubmitDone(std::move(item));
}

void ArchiveWriter::ReportOpenFailure(const CString& path, const platform::FileError& failure) {
    PackItem item;
    item.kind = PackItem::Kind::kLeftOut;
    item.path = path;
    item.failure = failure;
    SubmitDone(std::move(item));
}

bool ArchiveWriter::InTurn() const {
    return !pipeline_ || delivering_;
}

// At once when everything before it is dealt with; else in its turn.
void ArchiveWriter::SubmitDone(PackItem item) {
    if (InTurn()) {
        DeliverItem(batch_, item);
        return;
    }
    AddToBatch(std::move(item), 0);
}

void ArchiveWriter::AddToBatch(PackItem item, uint64_t bytes) {
    batch_.items.push_back(std::move(item));
    batch_bytes_ += kItemBytes + JobBytes(bytes) + InputRoom(batch_, bytes) - bytes;
    batch_input_ = std::max(batch_input_, bytes);
    batch_output_ += JobBytes(bytes) - bytes;
    if (batch_bytes_ >= kBatchBytes || batch_.items.size() >= kBatchFiles)
        SubmitBatch();
}

void ArchiveWriter::SubmitBatch() {
    if (batch_.items.empty())
        return;
    try {
        if (batch_input_ > 0 && batch_.input.capacity() < InputRoom(batch_, batch_input_))
            batch_.input = spares_.Take(InputRoom(batch_, batch_input_));
        if (batch_output_ > 0)
            batch_.output = spares_.Take(batch_output_);
    } catch (const std::bad_alloc&) {
        // The worker asks for what it needs, and whatever it cannot have is
        // done again here once the run goes on alone.
        short_of_memory_ = true;
    }
    size_t cost = JobCost(batch_, batch_bytes_);
    PackBatch batch = std::move(batch_);
    batch_ = NewBatch();
    pipeline_->Submit(BatchJob{std::move(batch)}, cost,
                      [this](BatchJob& done) { DeliverBatch(done.batch); });
}

PackBatch ArchiveWriter::NewBatch() {
    PackBatch batch;
    batch.piece_limit = piece_limit_;
    batch.copy_locked = copy_locked_;
    batch.spares = &spares_;
    batch.previous = reuse_.previous();
    batch_bytes_ = 0;
    batch_input_ = 0;
    batch_output_ = 0;
    return batch;
}

void ArchiveWriter::ReuseFrom(const PreviousArchive* previous) {
    reuse_.Use(previous);
    batch_.previous = previous;
}

void ArchiveWriter::DeliverBatch(PackBatch& batch) {
    if (!set_aside_.empty()) {
        // Its turn comes once the workers are gone: everything after it too.
        set_aside_.push_back(std::move(batch));
        return;
    }
    const bool was_delivering = delivering_;
    delivering_ = true;
    for (; batch.delivered < batch.items.size(); ++batch.delivered) {
        if (!failed_path_.empty())
            break; // the run gives up: nothing after the failed piece is written
        PackItem& item = batch.items[batch.delivered];
        if (!DeliverItem(batch, item)) {
            delivering_ = was_delivering;
            set_aside_.push_back(std::move(batch));
            return;
        }
        CountDelivered(item.file_id);
    }
    delivering_ = was_delivering;
    spares_.GiveBack(std::move(batch.output), false);
}

bool ArchiveWriter::DeliverItem(PackBatch& batch, PackItem& item) {
    switch (item.kind) {
    case PackItem::Kind::kNote:
        ReportNote(item.path, item.reason);
        FileDone();
        return true;
    case PackItem::Kind::kUnstorableName:
        ReportUnstorableName(boxes_, item.path, item.reason);
        FileDone();
        return true;
    case PackItem::Kind::kLeftOut:
        ReportLeftOut(boxes_, item.path, "error code = " + std::to_string(item.failure.cause),
                      item.failure.cause, platform::DescribeOpenFailure(item.failure));
        FileDone();
        return true;
    case PackItem::Kind::kFileEnd:
        if (item.changed)
            ReportChanged(boxes_, item.path);
        FileDone();
        return true;
    case PackItem::Kind::kEmptyEntry:
        archive_.Write(item.header.data(), item.header.size());
        return true;
    case PackItem::Kind::kStoreInTurn:
        StoreHere(item.path, item.entry_name);
        return true;
    case PackItem::Kind::kWholeFile:
    case PackItem::Kind::kPiece:
        break;
    }
    if (item.outcome == PackItem::Outcome::kOpenFailed) {
        ReportOpenFailure(item.path, item.failure);
        return true;
    }
    if (item.outcome == PackItem::Outcome::kStoreHere) {
        StoreHere(item.path, item.entry_name);
        return true;
    }
    if (item.outcome == PackItem::Outcome::kOutOfMemory && pipeline_) {
        short_of_memory_ = true;
        return false;
    }
    // The work block grows in list order, as in a serial run, so that a
    // shortage of memory ends the run or cuts the pieces at the same file.
    // Beside the workers only a block that needs no halving is taken; the
    // rest waits until the run goes on alone, as one thread has it.
    uint32_t piece = std::min(item.wanted, piece_limit_);
    if (piece > 0 && pipeline_ && !block_.TryFit(piece, piece_limit_)) {
        short_of_memory_ = true;
        return false;
    }
    if (piece > 0 && !block_.Fit(piece, piece_limit_)) {
        failed_path_ = item.path.str();
        return true;
    }
    if (piece < item.wanted) {
        // The piece limit fell. A whole file is stored here, cut as a serial
        // run cuts it; a piece already cut cannot be, and the run gives up.
        if (item.kind == PackItem::Kind::kWholeFile)
            StoreHere(item.path, item.entry_name);
        else
            failed_path_ = item.path.str();
        return true;
    }
    if (item.outcome == PackItem::Outcome::kReadFailed)
        std::rethrow_exception(item.read_error);
    if (item.outcome == PackItem::Outcome::kOutOfMemory) {
        if (item.kind == PackItem::Kind::kWholeFile)
            StoreHere(item.path, item.entry_name);
        else
            StorePieceHere(batch, item);
        return true;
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
        FileDone();
    }
    return true;
}

// A piece a worker could not compress, compressed here from the bytes the
// calling thread read into the batch, as StoreSerially does.
void ArchiveWriter::StorePieceHere(const PackBatch& batch, const PackItem& item) {
    EncodedPiece encoded;
    if (!EncodeHere(batch.input.data() + item.input_begin, item.input_size, item.entry_name,
                    encoded)) {
        failed_path_ = item.path.str();
        return;
    }
    WritePiece(archive_, encoded);
    progress_.bytes_done += item.input_size;
    Report(item.path.str());
}

bool ArchiveWriter::EncodeHere(const unsigned char* input, uint32_t length, const std::string& name,
                               EncodedPiece& encoded) {
    return reuse_.Reuse(name, input, length, block_.output(), block_.output_size(), encoded) ||
           EncodePiece(deflater_, input, length, name, block_.output(), block_.output_size(),
                       encoded) == Z_OK;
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
        WritePieceInTurn(EmptyPiece(entry_name), listed_path);
    else if (length > piece_limit_ && format::UnstorableChunkedNameReason(entry_name))
        return Stored::kNameUnstorable; // nothing of it is written
    else
        stored = InTurn() ? StoreSerially(source, entry_name, listed_path, length, read)
                          : StoreInParallel(source, entry_name, listed_path, length, read);
    if (changed && stored == Stored::kStored)
        *changed = change.Changed(source, length, read);
    return stored;
}

void ArchiveWriter::WritePieceInTurn(const EncodedPiece& piece, const std::string& listed_path) {
    if (InTurn()) {
        WritePiece(archive_, piece);
        return;
    }
    PackItem item;
    item.kind = PackItem::Kind::kEmptyEntry;
    item.path = CString(listed_path);
    item.header = piece.header;
    AddToBatch(std::move(item), 0);
}

ArchiveWriter::Stored ArchiveWriter::StoreSerially(CFile& source, const std::string& entry_name,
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
        if (!EncodeHere(block_.input(), got, name, encoded))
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

// The same pieces as the serial path, read here in order and compressed by
// the workers; each is written when its turn comes. Short of memory, the
// rest of the file, and of the run, is stored as one thread stores it.
ArchiveWriter::Stored ArchiveWriter::StoreInParallel(CFile& source, const std::string& entry_name,
                                                     const std::string& listed_path,
                                                     uint64_t length, uint64_t& read) {
    SubmitBatch();
    // The pieces are cut by the piece limit that the serial run has at this
    // file: the block grows for the first piece before any is read.
    const uint32_t first = static_cast<uint32_t>(std::min<uint64_t>(length, piece_limit_));
    if (first > block_.input_size()) {
        DeliverEverything();
        if (!failed_path_.empty())
            return Stored::kNoMemory;
        if (pipeline_ && !block_.TryFit(first, piece_limit_)) {
            short_of_memory_ = true;
            GoOnAloneIfShort();
        }
    }
    uint32_t index = 0;
    for (uint64_t remaining = length; remaining > 0 && failed_path_.empty(); ++index) {
        if (!pipeline_)
            return StoreSerially(source, entry_name, listed_path, length, read, index);
        uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(remaining, piece_limit_));
        PackItem item;
        item.kind = PackItem::Kind::kPiece;
        item.path = CString(listed_path);
        item.entry_name = piece == length ? entry_name : format::ChunkName(entry_name, index);
        // The piece is read only once there is room for it in flight.
        const uint64_t room = InputRoom(batch_, piece);
        pipeline_->MakeRoom(JobCost(batch_, kItemBytes + JobBytes(piece) + room - piece),
                            [this](BatchJob& done) { DeliverBatch(done.batch); });
        if (!failed_path_.empty())
            break;
        if (!TakeInput(room)) // the run went on alone: from this piece on, as one thread
            return StoreSerially(source, entry_name, listed_path, length, read, index);
        uint32_t got = ReadPiece(source, batch_.input.data(), piece);
        read += got;
        if (got == 0) {
            if (index == 0)
                WritePieceInTurn(EmptyPiece(entry_name), listed_path);
            break;
        }
        item.input_size = got;
        item.wanted = piece;
        batch_.items.push_back(std::move(item));
        batch_bytes_ = kItemBytes + JobBytes(got) + room - piece;
        batch_output_ = JobBytes(got) - got;
        SubmitBatch();
        if (got < piece)
            break;
        remaining -= piece;
    }
    SubmitBatch();
    return failed_path_.empty() ? Stored::kStored : Stored::kNoMemory;
}

bool ArchiveWriter::TakeInput(size_t room) {
    GoOnAloneIfShort();
    if (!pipeline_)
        return false;
    try {
        batch_.input = spares_.Take(room);
        return true;
    } catch (const std::bad_alloc&) {
        short_of_memory_ = true;
        GoOnAloneIfShort();
        return false;
    }
}

void ArchiveWriter::FileDone() {
    ++progress_.files_done;
}

ArchiveWriter::Stored ArchiveWriter::Finish() {
    if (pipeline_) {
        SubmitBatch();
        pipeline_->Finish([this](BatchJob& job) { DeliverBatch(job.batch); });
        GoOnAloneIfShort();
    }
    if (!failed_path_.empty())
        return Stored::kNoMemory;
    archive_.Flush();
    block_.Release();
    progress_.finished = true;
    Report("");
    return Stored::kStored;
}

void ArchiveWriter::GiveUp() {
    pipeline_.reset();
    set_aside_.clear();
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
