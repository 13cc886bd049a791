// Unpacking the legacy single-stream format: the archive is first
// decompressed into a temporary file, whose records are then written out one
// by one.
#include "engine/engine_extension.h"
#include "format/archive_reader.h"
#include "format/compressed_file.h"
#include "format/legacy_stream.h"
#include "format/restored_places.h"
#include "framework/run_messages.h"
#include "platform/platform.h"
#include "unpacking/output_path.h"
#include "unpacking/restored_file.h"
#include "unpacking/target_folders.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/hard_close_call.h>
#include <ekzip/framework/cfile.h>
#include <ekzip/framework/exceptions.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace platform = ekzip::platform;
using ekzip::format::ArchiveReader;

const char kTempFileName[] = "EKZIP_TMP.TMP";
// Content is copied through a block of at most this size, whatever length a
// header declares.
constexpr size_t kCopyBlock = 0x100000;

struct FreeBlock {
    void operator()(void* block) const { platform::FreeBlock(block); }
};

// The temporary file goes on every way out, so a later run never meets it;
// until then an interruption removes it too.
class TempFileGuard {
public:
    TempFileGuard(std::string path, platform::PendingReplacement& pending)
        : path_(std::move(path)), pending_(pending) {}
    ~TempFileGuard() {
        platform::RemoveFile(path_);
        pending_.Forget();
    }
    const std::string& path() const { return path_; }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    std::string path_;
    platform::PendingReplacement& pending_;
};

// Copies count bytes of content into the file; false with the failure
// when the file cannot take them or the stream ends first.
bool CopyContent(ArchiveReader& reader, ekzip::unpacking::RestoredFile& out, uint64_t count,
                 unsigned char* block, ekzip::unpacking::RestoreFailure& failure, bool& cut_short) {
    while (count > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(count, kCopyBlock));
        size_t got = reader.Read(block, want);
        if (got == 0) {
            failure = {0, "its content is cut short by the end of the archive"};
            cut_short = true;
            return false;
        }
        if (!out.Write(block, got)) {
            failure = out.failure();
            return false;
        }
        count -= got;
    }
    return true;
}

using NotRestored = std::function<void(
    const std::string& path, const ekzip::unpacking::RestoreFailure& failure, bool show_message)>;

// Restores one record of length bytes at path (name in folder), whole or
// not at all.
void RestoreRecord(ArchiveReader& reader, const std::string& path,
                   std::shared_ptr<const platform::OpenFolder> folder, const std::string& name,
                   uint64_t length, const std::vector<platform::FileId>& keep, unsigned char* block,
                   const NotRestored& not_restored) {
    ekzip::unpacking::RestoredFile out;
    if (!out.Begin(std::move(folder), name, keep)) {
        not_restored(path, out.failure(), true);
        return;
    }
    if (!block) {
        out.GiveUp();
        not_restored(path, {0, "Could not allocate memory to read full file"}, true);
        return;
    }
    ekzip::unpacking::RestoreFailure failure;
    bool cut_short = false;
    if (!CopyContent(reader, out, length, block, failure, cut_short)) {
        out.GiveUp();
        not_restored(path, failure, !cut_short);
        return;
    }
    if (!out.Commit())
        not_restored(path, out.failure(), true);
    else
        ekzip::framework::ReportRestoredNote(path, out.note());
}

} // namespace

void CekZipEngine::UnCompressData(CString target) try {
    ekzip::format::CompressedFile archive(ZipFile, CFile::modeRead);
    size_t block_size = std::min<size_t>(archive.GetLength(), kCopyBlock);
    std::unique_ptr<void, FreeBlock> buffer(block_size > 0 ? platform::AllocateZeroed(block_size)
                                                           : nullptr);
    if (!buffer) {
        ekzip::framework::ShowIfAllowed(ekzip::engine::ShowsBoxes(Mode),
                                        "Could not allocate enough memory to hold file");
        archive.Close();
        return;
    }
    CFile out(target, CFile::modeCreate | CFile::modeWrite);
    try {
        UINT got;
        while ((got = archive.Read(buffer.get(), static_cast<UINT>(block_size))) > 0)
            out.Write(buffer.get(), got);
        out.Close();
    } catch (...) {
        // A damaged archive or a failed write or close leaves no half-made file.
        out.Abort();
        platform::RemoveFile(target.str());
        throw;
    }
    archive.Close();
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

void CekZipEngine::DoUnzip1(CString target) try {
    ftHardClose();
    CString folder = GetTempDir();
    if (folder.IsEmpty())
        folder = target;
    CString named;
    named.Format("%s%c%s", folder.GetString(), platform::kPathSeparator, kTempFileName);

    // The temporary file is this run's own: a random name beside the fixed
    // one, made exclusively and never through a link. Two extractions at
    // once, a file left by an earlier run, or a link planted in a shared
    // temporary folder can then never stand in for this archive's content.
    platform::FileError error;
    std::string made;
    platform::PendingReplacement pending;
    platform::FileHandle handle = platform::CreateReplacement(named.str(), made, pending, error);
    if (handle == platform::kNoFile)
        return;
    const bool closed = platform::CloseFile(handle, error);
    TempFileGuard remove_at_end(std::move(made), pending);
    if (!closed)
        return;
    const CString temp_path(remove_at_end.path().c_str());
    UnCompressData(temp_path);
    if (!IsExistingFile(temp_path))
        return;

    ArchiveReader reader(temp_path.str());
    const uint64_t size = reader.Length();
    const bool relative_paths = (Mode & ModeRelativePaths) != 0;
    // Neither the archive nor the stream being read may be written over.
    std::vector<platform::FileId> keep;
    for (std::optional<platform::FileId> id :
         {reader.Identity(), platform::GetFileId(ZipFile.str())})
        if (id)
            keep.push_back(*id);
    std::unique_ptr<unsigned char, FreeBlock> block(
        static_cast<unsigned char*>(platform::AllocateZeroed(kCopyBlock)));
    // The files not restored are told in one box at the end.
    ekzip::framework::NotRestoredSummary summary;
    auto not_restored = [&](const std::string& path,
                            const ekzip::unpacking::RestoreFailure& failure, bool show_message) {
        ++Errors;
        ekzip::framework::ReportNotRestored(ekzip::engine::ShowsBoxes(Mode), path, failure.cause,
                                            failure.reason, show_message, &summary);
    };

    // The files records of this run went to: no later record replaces one.
    ekzip::format::RestoredFiles restored(relative_paths);
    ekzip::unpacking::TargetFolders folders(target.str());
    ekzip::format::LegacyRecord record;
    while (reader.Position() < size) {
        if (!ekzip::format::ReadLegacyRecordHeader(reader, record))
            break;
        const uint64_t content_end = reader.Position() + record.length;
        ekzip::unpacking::OutputPlace place;
        if (!record.name_cut)
            place = ekzip::unpacking::MapEntryToOutput(target.str(), record.name, relative_paths);
        const char* taken = place.inside ? restored.Refusal(record.name) : nullptr;
        ekzip::unpacking::TargetFolders::Found folder;
        // With relative paths the destination is made as the folders below
        // it are, when the first record needs it.
        if (place.inside && !taken && relative_paths && !platform::PathExists(target.str()))
            CreateDir(target);
        if (place.inside && !taken)
            folder = folders.Open(place, relative_paths);
        if (!place.inside) {
            not_restored(record.name, {0, record.name_cut ? "its name is too long" : place.refusal},
                         false);
        } else if (taken) {
            not_restored(place.path, {0, taken}, false);
        } else if (!folder.folder) {
            not_restored(place.path, {folder.cause, folder.refusal}, true);
        } else {
            restored.Restored(record.name);
            FileList.AddTail(place.path.c_str());
            RestoreRecord(reader, place.path, std::move(folder.folder), place.name, record.length,
                          keep, block.get(), not_restored);
        }
        // The next record starts after this one's content, whatever became of it.
        if (reader.Position() < content_end)
            reader.Skip(content_end - reader.Position());
    }
    summary.ShowIfAny(ekzip::engine::ShowsBoxes(Mode));
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}
