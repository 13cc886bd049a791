// Packing into the legacy single-stream format: every listed file,
// uncompressed, as a record of one stream held in memory, and the whole
// stream stored through the compressed file.
#include "engine/engine_extension.h"
#include "format/entry.h"
#include "format/legacy_stream.h"
#include "format/storable_name.h"
#include "framework/memory_guard.h"
#include "packing/archive_replacement.h"
#include "packing/file_change.h"
#include "packing/left_out.h"
#include "packing/listed_file.h"
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/hard_close_call.h>
#include <ekzip/framework/cfile.h>

#include <memory>

namespace {

constexpr UINT kStreamGrowStep = 0x100000;
// A record's length is printed as a signed 32-bit number.
constexpr ULONGLONG kLargestRecord = 0x7FFFFFFF;

struct FreeBlock {
    void operator()(void* block) const { ekzip::platform::FreeBlock(block); }
};

} // namespace

int CekZipEngine::DoZip1() {
    return ekzip::framework::WithFrameworkMemoryException([this] {
        ftHardClose();
        CMemFile stream(kStreamGrowStep);
        auto temp_dir = [this] { return GetTempDir(); };
        const bool relative_paths = (Mode & ModeRelativePaths) != 0;

        const CStringList& files = FileList;
        for (POSITION pos = files.GetHeadPosition(); pos;) {
            const CString& path = files.GetNext(pos);
            // The name always comes from the listed path, never from a copy's.
            std::string entry_name = ekzip::format::MakeEntryName(
                path.str(), relative_paths,
                ekzip::engine::NamingFolder(*extension_, path, CommonPath));
            if (const char* reason = ekzip::format::UnstorableNameReason(
                    entry_name, path.str(), ekzip::format::NameFormat::kLegacy)) {
                ekzip::packing::ReportUnstorableName(ekzip::engine::ShowsBoxes(Mode), path, reason);
                continue;
            }
            CFile source;
            ekzip::platform::FileError failure;
            if (!ekzip::packing::OpenListedFile(path, (Mode & ModeCopyLocked) != 0, temp_dir,
                                                source, failure)) {
                ekzip::packing::ReportLeftOut(ekzip::engine::ShowsBoxes(Mode), path,
                                              "error code = " + std::to_string(failure.cause),
                                              failure.cause,
                                              ekzip::platform::DescribeOpenFailure(failure));
                continue;
            }

            const ekzip::packing::FileChange change(source);
            ULONGLONG length = source.GetLength();
            if (length == 0) {
                if (change.Changed(source, 0, 0))
                    ekzip::packing::ReportChanged(ekzip::engine::ShowsBoxes(Mode), path);
                continue; // an empty file gets no record
            }
            std::unique_ptr<void, FreeBlock> buffer(
                length <= kLargestRecord ? ekzip::platform::AllocateZeroed(length) : nullptr);
            if (!buffer) {
                ekzip::packing::ReportLeftOut(ekzip::engine::ShowsBoxes(Mode), path,
                                              "Could not allocate memory to store full file.", 0,
                                              "not enough memory");
                return 0; // no archive is written: the old one stays
            }
            // A file that shrank since it was measured is stored as it now is.
            UINT read = source.Read(buffer.get(), static_cast<UINT>(length));
            const bool changed = change.Changed(source, length, read);
            source.Close();
            ekzip::format::AppendLegacyRecord(stream, entry_name, buffer.get(), read);
            if (changed)
                ekzip::packing::ReportChanged(ekzip::engine::ShowsBoxes(Mode), path);
        }

        // Written beside the old archive and renamed over it once complete.
        ekzip::packing::ArchiveReplacement replacement(ZipFile);
        replacement.file().Close();
        try {
            ekzip::format::StoreLegacyStream(stream, replacement.path().c_str());
        } catch (CFileException* error) {
            error->m_strFileName = ZipFile; // the caller knows the archive, not its replacement
            throw;
        }
        replacement.Commit(ekzip::engine::SyncArchives(Mode));
        return 1;
    });
}
