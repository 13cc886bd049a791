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
#include "platform/platform.h"

#include <algorithm>

namespace ekzip::engine {

ArchiveWriter::ArchiveWriter(CFile& archive, uint64_t files_total, uint64_t bytes_total)
    : archive_(archive), piece_limit_(format::kChunkSize) {
    progress_.work = Progress::Work::kPacking;
    progress_.files_total = files_total;
    progress_.bytes_total = bytes_total;
}

ArchiveWriter::Stored ArchiveWriter::StoreFile(CFile& source, const std::string& entry_name,
                                               const std::string& listed_path) {
    // 64-bit, so that a file of 4 GiB or more is stored as all its chunks.
    const uint64_t length = source.GetLength();
    if (length == 0) {
        WritePiece(archive_, EmptyPiece(entry_name));
        return Stored::kStored;
    }
    uint64_t remaining = length;
    for (uint32_t index = 0; remaining > 0; ++index) {
        uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(remaining, piece_limit_));
        if (!block_.Fit(piece, piece_limit_))
            return Stored::kNoMemory;
        // Whether the file goes into chunks is known once its first piece
        // has its size; nothing of it is written before.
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
        if (EncodePiece(comp_, block_.input(), got, name, block_.output(), block_.output_size(),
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

void ArchiveWriter::FileDone() {
    ++progress_.files_done;
}

void ArchiveWriter::Finish() {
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
                                     ListedBytes(FileList));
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
                writer.Finish();
                return 0;
            }
            if (stored == engine::ArchiveWriter::Stored::kNameUnstorable)
                engine::ReportUnstorableName(Mode, path,
                                             format::UnstorableChunkedNameReason(entry_name));
            writer.FileDone();
        }
        writer.Finish();
        replacement.Commit(engine::SyncArchives(Mode));
        return 1;
    });
}
