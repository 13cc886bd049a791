// Unpacking the legacy single-stream format: the archive is first
// decompressed into a temporary file, whose records are then written out one
// by one.
#include "engine/ekzip_engine.h"
#include "engine/engine_messages.h"
#include "engine/hard_close_call.h"
#include "engine/output_path.h"
#include "format/archive_reader.h"
#include "format/compressed_file.h"
#include "format/legacy_stream.h"
#include "format/path_split.h"
#include "framework/cfile.h"
#include "platform/platform.h"

#include <algorithm>
#include <memory>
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

// The temporary file goes on every way out, so a later run never meets it.
class TempFileGuard {
public:
    explicit TempFileGuard(const CString& path) : path_(path) {}
    ~TempFileGuard() { platform::RemoveFile(path_.str()); }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    CString path_;
};

// Copies count bytes of content to out, or as many as the file still holds.
void CopyContent(ArchiveReader& reader, CFile& out, uint64_t count,
                 std::vector<unsigned char>& block) {
    while (count > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(count, kCopyBlock));
        if (block.size() < want)
            block.resize(want);
        size_t got = reader.Read(block.data(), want);
        if (got == 0)
            return;
        out.Write(block.data(), static_cast<UINT>(got));
        count -= got;
    }
}

// Where a record is written. Without relative paths only the file name
// counts, so the folder part is left out before the name is mapped.
ekzip::engine::OutputPlace PlaceRecord(const CString& target, const std::string& name,
                                       bool relative_paths) {
    if (relative_paths)
        return ekzip::engine::MapEntryToOutput(target.str(), name, true);
    ekzip::format::PathParts parts = ekzip::format::SplitEntryName(name);
    return ekzip::engine::MapEntryToOutput(target.str(), parts.name + parts.extension, false);
}

} // namespace

void CekZipEngine::UnCompressData(CString target) {
    ekzip::format::CompressedFile archive(ZipFile, CFile::modeRead);
    size_t block_size = std::min<size_t>(archive.GetLength(), kCopyBlock);
    std::unique_ptr<void, FreeBlock> buffer(block_size > 0 ? platform::AllocateZeroed(block_size)
                                                           : nullptr);
    if (!buffer) {
        ekzip::engine::ShowIfAllowed(Mode, "Could not allocate enough memory to hold file");
        archive.Close();
        return;
    }
    CFile out(target, CFile::modeCreate | CFile::modeWrite);
    try {
        UINT got;
        while ((got = archive.Read(buffer.get(), static_cast<UINT>(block_size))) > 0)
            out.Write(buffer.get(), got);
    } catch (...) {
        // A damaged archive or a failed write leaves no half-made file.
        out.Abort();
        platform::RemoveFile(target.str());
        throw;
    }
    archive.Close();
    out.Close();
}

void CekZipEngine::DoUnzip1(CString target) {
    ftHardClose();
    CString folder = GetTempDir();
    if (folder.IsEmpty())
        folder = target;
    CString temp_path;
    temp_path.Format("%s%c%s", folder.GetString(), platform::kPathSeparator, kTempFileName);

    // A temporary file left by an earlier run must never be taken for this
    // archive's content.
    platform::RemoveFile(temp_path.str());
    if (platform::PathExists(temp_path.str()))
        return;
    TempFileGuard remove_at_end(temp_path);
    UnCompressData(temp_path);
    if (!IsExistingFile(temp_path))
        return;

    ArchiveReader reader(temp_path.str());
    const uint64_t size = reader.Length();
    const bool relative_paths = (Mode & ModeRelativePaths) != 0;
    std::vector<unsigned char> block;
    ekzip::format::LegacyRecord record;
    while (reader.Position() < size) {
        if (!ekzip::format::ReadLegacyRecordHeader(reader, record))
            break;

        ekzip::engine::OutputPlace place;
        if (!record.name_cut)
            place = PlaceRecord(target, record.name, relative_paths);
        if (!place.inside) {
            reader.Skip(record.length); // a name that leads out, or is too long to keep
            continue;
        }
        if (relative_paths && !platform::PathExists(place.folder))
            CreateDir(CString(place.folder));
        FileList.AddTail(place.path.c_str());
        CFile out;
        if (out.Open(place.path.c_str(),
                     CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone))
            CopyContent(reader, out, record.length, block);
        else
            reader.Skip(record.length);
    }
}
