// Extraction: Unzip prepares the target folder and checks the archive;
// DoUnzip2 reads the chunked format entry by entry and rebuilds the files.
// Every file is restored whole or not at all (RestoredFile), and each one
// that is not counts in Errors and is reported.

#include "engine/engine_extension.h"
#include "format/archive_reader.h"
#include "framework/run_messages.h"
#include "platform/platform.h"
#include "reading/entry_walk.h"
#include "unpacking/entry_restorer.h"
#include "unpacking/output_path.h"
#include "unpacking/restore_walk.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/hard_close_call.h>
#include <ekzip/framework/exceptions.h>
#include <ekzip/framework/ui.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace {

using ekzip::format::ArchiveReader;
using ekzip::format::EntryHeader;
using ekzip::format::HeaderRead;
namespace platform = ekzip::platform;
namespace base = ekzip::base;

const char kWarningErrors[] = "Warning:  Errors were encountered while opening the project file.  ";
const char kWarningIncomplete[] = "Project data and/or specifications may be incomplete.  ";
const char kWarningRecover[] = "Please recover the data (including missing data and "
                               "specifications) into a clean project after opening.";

// The bytes the archive's entries declare, from a walk of its headers alone,
// so that progress counts what is restored rather than what is read: a
// file that compressed well takes long after its few bytes were read.
class DeclaredBytesSum : public ekzip::reading::HeaderTaker {
public:
    bool TakeWithOutcome(const EntryHeader& header, uint64_t, const ekzip::format::InflateOutcome&,
                         const unsigned char*, size_t, const ekzip::reading::HeaderAnalysis*,
                         size_t) override {
        total += header.length;
        return true;
    }

    uint64_t total = 0;
};

uint64_t DeclaredBytes(const std::string& archive) {
    ArchiveReader reader(archive);
    ekzip::reading::EntryWalk walk;
    walk.archive_end = reader.Length();
    walk.skip_payloads = true;
    DeclaredBytesSum sum;
    EntryHeader header;
    ekzip::reading::WalkEntries(reader, walk, sum, header);
    return sum.total;
}

void ReportUnpacking(const ekzip::unpacking::EntryRestorer& restorer, uint64_t declared,
                     bool finished) {
    ekzip::Progress progress;
    progress.work = ekzip::Progress::Work::kUnpacking;
    progress.current_path = restorer.current_path().c_str();
    progress.files_done = restorer.files_started();
    progress.bytes_total = declared;
    progress.bytes_done = std::min(restorer.bytes_taken(), declared);
    progress.finished = finished;
    ekzip::CurrentUserInterface().ReportProgress(progress);
}

} // namespace

int CekZipEngine::Unzip(CString target) try {
    ftHardClose();
    std::string folder = ekzip::unpacking::TrimTrailingSeparators(target.str());
    FileList.RemoveAll();

    if (folder.empty()) {
        folder = platform::GetCurrentFolder();
        if (folder.empty())
            folder = "."; // still the current folder, never the root
    } else if (!platform::PathExists(folder) && !CreateDir(folder)) {
        CString text;
        text.Format("Can't create directory %s for unzip.", folder.c_str());
        ekzip::framework::ShowIfAllowed(ekzip::engine::ShowsBoxes(Mode), text);
        return 0;
    }

    if (!IsExistingFile(ZipFile)) {
        CString text;
        text.Format("The zip file %s doesn't exist.", ZipFile.GetString());
        ekzip::framework::ShowIfAllowed(ekzip::engine::ShowsBoxes(Mode), text);
        return 0;
    }

    // The files not restored join the one warning at the end, the first few
    // by path and cause, instead of a box for each.
    ekzip::framework::NotRestoredSummary not_restored;
    extension_->unzip_summary = &not_restored;
    try {
        DoUnzip2(CString(folder));
    } catch (...) {
        extension_->unzip_summary = nullptr;
        throw;
    }
    extension_->unzip_summary = nullptr;
    if (Errors < 1) {
        not_restored.ShowIfAny(
            ekzip::engine::ShowsBoxes(Mode)); // told, though not counted as errors
        return 1;
    }
    CString warning = CString(kWarningErrors) + kWarningIncomplete + kWarningRecover;
    if (!not_restored.empty())
        warning += CString("\n\n" + not_restored.Text());
    ekzip::framework::ShowIfAllowed(ekzip::engine::ShowsBoxes(Mode), warning);
    return 0;
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

void CekZipEngine::DoUnzip2(CString target) try {
    ftHardClose();
    const uint64_t archive_size = ekzip::format::ArchiveSize(ZipFile.str());
    ArchiveReader reader(ZipFile.str());
    if (!reader.IsOpen()) {
        // Nothing of it can be restored: a failure, so that no caller
        // deletes an archive it could not read.
        ++Errors;
        ekzip::framework::ReportDamage(ZipFile.str(), "the archive cannot be opened for reading");
        return;
    }
    ekzip::unpacking::RestoreSettings settings;
    settings.target = target.str();
    settings.boxes = ekzip::engine::ShowsBoxes(Mode);
    settings.relative_paths = (Mode & ModeRelativePaths) != 0;
    if (std::optional<platform::FileId> archive_id = reader.Identity())
        settings.keep.push_back(*archive_id);
    // Made before the restorer that writes on them, and let go after it.
    std::unique_ptr<base::WorkerPool> workers;
    if (extension_->threads > 1) {
        workers = ekzip::unpacking::RestoreWorkers(extension_->threads);
        settings.workers = workers.get();
    }
    settings.wanted = [this](const std::string& entry_base, const std::string& output_path) {
        return ekzip::engine::IsEntryWanted(*extension_, entry_base, output_path);
    };
    // Called by Unzip, the files not restored go to its warning; called on
    // its own, they are told in one box at the end.
    ekzip::framework::NotRestoredSummary own_summary;
    settings.summary = extension_->unzip_summary ? extension_->unzip_summary : &own_summary;
    ekzip::unpacking::EntryRestorer restorer(std::move(settings), Errors, FileList);

    EntryHeader header;
    HeaderRead read = HeaderRead::kEntry;
    // The total needs a walk of the headers first, made only where progress
    // is shown.
    const uint64_t declared = ekzip::ProgressWanted() ? DeclaredBytes(ZipFile.str()) : 0;
    auto report = [&] { ReportUnpacking(restorer, declared, false); };
    read = ekzip::unpacking::RestoreEntries(reader, archive_size, restorer, workers.get(), header,
                                            report);
    if (read != HeaderRead::kEntry && read != HeaderRead::kEnd)
        restorer.EndAtDamage(header, read, reader);
    restorer.Finish();
    ReportUnpacking(restorer, declared, true);
    own_summary.ShowIfAny(ekzip::engine::ShowsBoxes(Mode));
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}
