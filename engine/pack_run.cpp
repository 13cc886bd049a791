// DoZip2: packs the listed files in the chunked format through the archive
// writer, into a replacement that takes the old archive's place once whole.
#include "engine/engine_extension.h"
#include "format/entry.h"
#include "format/storable_name.h"
#include "framework/memory_guard.h"
#include "packing/archive_replacement.h"
#include "packing/archive_writer.h"
#include "packing/left_out.h"
#include "packing/previous_archive.h"
#include "packing/stored_entry_names.h"
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/hard_close_call.h>

#include <optional>

namespace engine = ekzip::engine;
namespace format = ekzip::format;
namespace platform = ekzip::platform;
namespace framework = ekzip::framework;
namespace packing = ekzip::packing;

namespace {

// Database and log files of a server are never packed: the text after the
// last dot of the whole path, in upper case, is "MDF" or "LDF".
bool IsDatabaseFile(const CString& path) {
    CString extension = path.Mid(path.ReverseFind('.') + 1);
    extension.MakeUpper();
    return extension == "MDF" || extension == "LDF";
}

// What progress counts towards: every listed file's recorded size, missing
// ones as 0. A stat is enough for an estimate; opening every file is not.
uint64_t ListedBytes(const CStringList& paths) {
    uint64_t total = 0;
    for (POSITION pos = paths.GetHeadPosition(); pos;)
        total += platform::GetRecordedSize(paths.GetNext(pos).str()).value_or(0);
    return total;
}

} // namespace

int CekZipEngine::DoZip2() {
    return framework::WithFrameworkMemoryException([this] {
        ftHardClose();
        // The old archive stays untouched until the new one is complete.
        packing::ArchiveReplacement replacement(ZipFile, extension_->archive_output);
        // Declared before the writer, so that no worker outlives it.
        std::optional<packing::PreviousArchive> previous;
        if (extension_->previous_archive)
            previous.emplace(*extension_->previous_archive);
        packing::ArchiveWriter writer(
            replacement.file(), static_cast<uint64_t>(FileList.GetCount()),
            ekzip::ProgressWanted() ? ListedBytes(FileList) : 0, extension_->threads,
            engine::ShowsBoxes(Mode), (Mode & ModeCopyLocked) != 0, [this] { return GetTempDir(); },
            extension_->compression);
        if (previous)
            writer.ReuseFrom(&*previous);
        using Listed = packing::ArchiveWriter::Listed;
        const CStringList& files = FileList;
        // The name always comes from the listed path, also when a copy is read.
        auto entry_name_of = [this](const CString& path) {
            return format::MakeEntryName(path.str(), (Mode & ModeRelativePaths) != 0,
                                         engine::NamingFolder(*extension_, path, CommonPath));
        };
        packing::StoredEntryNames stored_names(entry_name_of);
        bool going = true;
        for (POSITION pos = files.GetHeadPosition(); pos && going;) {
            const POSITION listed = pos;
            CString path = files.GetNext(pos);
            if (IsDatabaseFile(path)) {
                going =
                    writer.Add(Listed::kDatabase, std::move(path), "", "database file, not packed");
                continue;
            }
            std::string entry_name = entry_name_of(path);
            const char* reason =
                format::UnstorableNameReason(entry_name, path.str(), format::NameFormat::kChunked);
            const CString* earlier =
                reason ? nullptr : stored_names.Earlier(files, listed, entry_name);
            if (earlier) {
                going = writer.LeaveOut([&] {
                    packing::ReportSameEntryName(engine::ShowsBoxes(Mode), path, *earlier,
                                                 entry_name);
                });
                continue;
            }
            going = writer.Add(reason ? Listed::kUnstorableName : Listed::kStore, std::move(path),
                               std::move(entry_name), reason);
        }
        if (writer.Finish() == packing::ArchiveWriter::Stored::kNoMemory) {
            packing::ReportLeftOut(engine::ShowsBoxes(Mode), CString(writer.failed_path()),
                                   "Could not allocate memory to compress file.", 0,
                                   "not enough memory");
            // Nothing of a run that gave up is kept: the old archive stays.
            writer.GiveUp();
            return 0;
        }
        // Let go before the rename: the new archive may replace this very one.
        previous.reset();
        replacement.Commit(engine::SyncArchives(Mode));
        return 1;
    });
}
