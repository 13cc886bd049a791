// DoZip2: the chunked archive writer, driving ArchiveWriter over FileList.

#include "engine/archive_writer.h"

#include "engine/archive_replacement.h"
#include "engine/ekzip_engine.h"
#include "engine/engine_extension.h"
#include "engine/hard_close_call.h"
#include "engine/left_out.h"
#include "engine/listed_file.h"
#include "engine/memory_guard.h"
#include "engine/piece_writer.h"
#include "format/entry.h"
#include "format/storable_name.h"
#include "platform/ordered_pipeline.h"
#include "platform/platform.h"

#include <algorithm>

namespace ekzip::engine {

namespace {

// One piece read in file order and compressed by a worker.
struct PieceJob {
    std::vector<unsigned char> input;
    std::string name;
    std::string listed_path;
    EncodedPiece encoded;
    int result = 0;
};

// Bytes of pieces in flight at most, input and output together. Each piece
// counts at least kJobFloor, so that many tiny files cannot pile up either.
constexpr size_t kBytesInFlight = 16u << 20;
constexpr size_t kJobFloor = 4096;
// Pieces up to this size cost less to compress here than to hand over.
constexpr uint32_t kCompressHere = 1024;

} // namespace

struct ParallelPieces : platform::OrderedPipeline<PieceJob, format::Deflater> {
    using OrderedPipeline::OrderedPipeline;
};

ArchiveWriter::~ArchiveWriter() = default;

ArchiveWriter::ArchiveWriter(CFile& archive, uint64_t files_total, uint64_t bytes_total,
                             unsigned threads)
    : archive_(archive), piece_limit_(format::kChunkSize) {
    progress_.work = Progress::Work::kPacking;
    progress_.files_total = files_total;
    progress_.bytes_total = bytes_total;
    if (threads > 1)
        pipeline_ = std::make_unique<ParallelPieces>(
            threads, kBytesInFlight, [](PieceJob& job, format::Deflater& deflater) {
                job.result = EncodePieceAlone(deflater, job.input.data(),
                                              static_cast<uint32_t>(job.input.size()), job.name,
                                              job.encoded);
            });
}

ArchiveWriter::Stored ArchiveWriter::StoreFile(CFile& source, const std::string& entry_name,
                                               const std::string& listed_path) {
    if (!failed_path_.empty())
        return Stored::kNoMemory;
    // 64-bit, so that a file of 4 GiB or more is stored as all its chunks.
    const uint64_t length = source.GetLengthAtOpen();
    if (length == 0) {
        PieceJob empty;
        empty.encoded = EmptyPiece(entry_name);
        if (pipeline_)
            pipeline_->SubmitDone(std::move(empty), kJobFloor, [this](PieceJob& job) {
                Deliver(job.result, job.encoded, job.input.size(), job.name, job.listed_path);
            });
        else
            WritePiece(archive_, empty.encoded);
        return Stored::kStored;
    }
    if (length > piece_limit_ && format::UnstorableChunkedNameReason(entry_name))
        return Stored::kNameUnstorable; // nothing of it is written
    return pipeline_ ? StoreInParallel(source, entry_name, listed_path, length)
                     : StoreSerially(source, entry_name, listed_path, length);
}

ArchiveWriter::Stored ArchiveWriter::StoreSerially(CFile& source, const std::string& entry_name,
                                                   const std::string& listed_path,
                                                   uint64_t length) {
    uint64_t remaining = length;
    for (uint32_t index = 0; remaining > 0; ++index) {
        uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(remaining, piece_limit_));
        if (!block_.Fit(piece, piece_limit_))
            return Stored::kNoMemory;
        // A smaller work block may have split a file that fitted one piece.
        if (index == 0 && piece != length && format::UnstorableChunkedNameReason(entry_name))
            return Stored::kNameUnstorable;
        uint32_t got = ReadPiece(source, block_.input(), piece);
        if (got == 0) {
            // The file shrank to a piece boundary; one that yielded nothing
            // at all is kept as an empty file.
            if (index == 0)
                WritePiece(archive_, EmptyPiece(entry_name));
            return Stored::kStored;
        }
        std::string name = piece == length ? entry_name : format::ChunkName(entry_name, index);
        EncodedPiece encoded;
        if (EncodePiece(deflater_, block_.input(), got, name, block_.output(), block_.output_size(),
                        encoded) != Z_OK)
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
// the workers; each is written when its turn comes.
ArchiveWriter::Stored ArchiveWriter::StoreInParallel(CFile& source, const std::string& entry_name,
                                                     const std::string& listed_path,
                                                     uint64_t length) {
    auto deliver = [this](PieceJob& job) {
        Deliver(job.result, job.encoded, job.input.size(), job.name, job.listed_path);
    };
    uint64_t remaining = length;
    for (uint32_t index = 0; remaining > 0; ++index) {
        uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(remaining, piece_limit_));
        PieceJob job;
        job.input.resize(piece);
        uint32_t got = ReadPiece(source, job.input.data(), piece);
        if (got == 0) {
            if (index == 0) {
                job.encoded = EmptyPiece(entry_name);
                pipeline_->SubmitDone(std::move(job), kJobFloor, deliver);
            }
            break;
        }
        job.input.resize(got);
        job.name = piece == length ? entry_name : format::ChunkName(entry_name, index);
        job.listed_path = listed_path;
        size_t cost = std::max<size_t>(kJobFloor, size_t(got) + compressBound(got));
        if (got <= kCompressHere) {
            job.result = EncodePieceAlone(deflater_, job.input.data(), got, job.name, job.encoded);
            pipeline_->SubmitDone(std::move(job), cost, deliver);
        } else {
            pipeline_->Submit(std::move(job), cost, deliver);
        }
        if (got < piece)
            break;
        remaining -= piece;
    }
    return failed_path_.empty() ? Stored::kStored : Stored::kNoMemory;
}

void ArchiveWriter::Deliver(int result, const EncodedPiece& encoded, size_t input_size,
                            const std::string& name, const std::string& listed_path) {
    if (!failed_path_.empty())
        return; // the run gives up: nothing after the failed piece is written
    if (result != Z_OK) {
        failed_path_ = listed_path.empty() ? name : listed_path;
        return;
    }
    WritePiece(archive_, encoded);
    if (input_size > 0) {
        progress_.bytes_done += input_size;
        Report(listed_path);
    }
}

void ArchiveWriter::FileDone() {
    ++progress_.files_done;
}

ArchiveWriter::Stored ArchiveWriter::Finish() {
    if (pipeline_)
        pipeline_->Finish([this](PieceJob& job) {
            Deliver(job.result, job.encoded, job.input.size(), job.name, job.listed_path);
        });
    if (!failed_path_.empty()) {
        GiveUp();
        return Stored::kNoMemory;
    }
    archive_.Flush();
    block_.Release();
    progress_.finished = true;
    Report("");
    return Stored::kStored;
}

void ArchiveWriter::GiveUp() {
    pipeline_.reset();
    block_.Release();
    progress_.finished = true;
    Report("");
}

void ArchiveWriter::Report(const std::string& listed_path) {
    progress_.current_path = listed_path.c_str();
    CurrentUserInterface().ReportProgress(progress_);
    progress_.current_path = "";
}

} // namespace ekzip::engine

namespace engine = ekzip::engine;
namespace format = ekzip::format;
namespace platform = ekzip::platform;

namespace {

// Database and log files of a server are never packed: the text after the
// last dot of the whole path, in upper case, is "MDF" or "LDF".
bool IsDatabaseFile(const CString& path) {
    CString extension = path.Mid(path.ReverseFind('.') + 1);
    extension.MakeUpper();
    return extension == "MDF" || extension == "LDF";
}

// What progress counts towards: every listed file's size, missing ones as 0.
uint64_t ListedBytes(const CStringList& paths) {
    uint64_t total = 0;
    for (POSITION pos = paths.GetHeadPosition(); pos;)
        total += platform::GetFileSize64(paths.GetNext(pos).str()).value_or(0);
    return total;
}

} // namespace

int CekZipEngine::DoZip2() {
    return engine::WithFrameworkMemoryException([this] {
        ftHardClose();
        // The old archive stays untouched until the new one is complete.
        engine::ArchiveReplacement replacement(ZipFile);
        engine::ArchiveWriter writer(replacement.file(), static_cast<uint64_t>(FileList.GetCount()),
                                     ekzip::ProgressWanted() ? ListedBytes(FileList) : 0,
                                     extension_->threads);
        auto temp_dir = [this] { return GetTempDir(); };
        const CStringList& files = FileList;
        for (POSITION pos = files.GetHeadPosition(); pos;) {
            CString path = files.GetNext(pos);
            if (IsDatabaseFile(path)) {
                engine::ReportNote(path, "database file, not packed");
                writer.FileDone();
                continue;
            }
            // The name always comes from the listed path, also when a copy is read.
            std::string entry_name =
                format::MakeEntryName(path.str(), (Mode & ModeRelativePaths) != 0,
                                      engine::NamingFolder(*extension_, path, CommonPath));
            if (const char* reason = format::UnstorableNameReason(entry_name, path.str(),
                                                                  format::NameFormat::kChunked)) {
                engine::ReportUnstorableName(Mode, path, reason);
                writer.FileDone();
                continue;
            }
            CFile source;
            platform::FileError failure;
            if (!engine::OpenListedFile(path, (Mode & ModeCopyLocked) != 0, temp_dir, source,
                                        failure)) {
                engine::ReportLeftOut(Mode, path, "error code = " + std::to_string(failure.cause),
                                      failure.cause, platform::DescribeOpenFailure(failure));
                writer.FileDone();
                continue;
            }
            engine::ArchiveWriter::Stored stored = writer.StoreFile(source, entry_name, path.str());
            source.Close();
            if (stored == engine::ArchiveWriter::Stored::kNoMemory) {
                engine::ReportLeftOut(Mode, path, "Could not allocate memory to compress file.", 0,
                                      "not enough memory");
                // Nothing of a run that gave up is kept: the old archive stays.
                writer.GiveUp();
                return 0;
            }
            if (stored == engine::ArchiveWriter::Stored::kNameUnstorable)
                engine::ReportUnstorableName(Mode, path,
                                             format::UnstorableChunkedNameReason(entry_name));
            writer.FileDone();
        }
        if (writer.Finish() == engine::ArchiveWriter::Stored::kNoMemory) {
            // A piece compressed side by side could not get the compressor's memory.
            engine::ReportLeftOut(Mode, CString(writer.failed_path()),
                                  "Could not allocate memory to compress file.", 0,
                                  "not enough memory");
            return 0;
        }
        replacement.Commit(engine::SyncArchives(Mode));
        return 1;
    });
}
