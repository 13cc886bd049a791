/*
 * Restores archive entries as files under a target folder, one entry per call. The three Restore
 * entry points differ only in where the payload comes from; each wraps its source in callbacks and
 * goes through PlaceAndRestore, which asks the chunk sequence what the entry means, opens or
 * continues an output file, feeds it and closes it. A whole file already in memory may go to
 * worker lanes instead, and those are drained before other entries report, so that messages keep
 * the archive's order. Finish has to follow the last entry, because a chunked file stays open
 * until another file starts or Finish runs.
 */
#include "unpacking/entry_restorer.h"

#include "format/entry.h"
#include "format/entry_inflater.h"
#include "format/read_failures.h"
#include "framework/run_messages.h"
#include "platform/platform.h"
#include "unpacking/output_path.h"
#include <ekzip/framework/exceptions.h>

#include <utility>

namespace ekzip::unpacking {

using format::InflateStatus;

// The members restored_ and folders_ read settings_, since the parameter has been moved from, and
// checks_ is built on folders_. The declaration order in the class has to keep settings_ first and
// folders_ before checks_.
EntryRestorer::EntryRestorer(RestoreSettings settings, int& errors, CStringList& files)
    : settings_(std::move(settings)), errors_(errors), files_(files),
      restored_(settings_.relative_paths), folders_(settings_.target),
      checks_(folders_, [this](const std::string& path) { FolderMoved(path); }) {
    if (settings_.workers && settings_.workers->WorkerCount() > 0) {
        // Without workers lanes_ stays null, and files are written on the calling thread.
        lanes_ = std::make_unique<RestoreLanes>(
            *settings_.workers, settings_.keep, folders_,
            [this](const std::string& path, const RestoreFailure& failure) {
                ++errors_;
                framework::ReportNotRestored(settings_.boxes, path, failure.cause, failure.reason,
                                             true, settings_.summary);
            },
            framework::ReportRestoredNote);
    }
}

void EntryRestorer::DrainLanes() {
    if (lanes_)
        lanes_->Drain();
}

bool EntryRestorer::RestoreFromReader(format::ArchiveReader& reader,
                                      const format::EntryHeader& header) {
    // The reader moves forward only, so the payload of an entry passed over must still be stepped
    // over to reach the next header.
    return PlaceAndRestore(
        header, [&] { reader.Skip(header.compressed_length); },
        [&](bool into_file) { return ReadPayload(reader, header, into_file); });
}

bool EntryRestorer::RestoreFromArchiveAt(const format::ArchiveReader& reader, uint64_t payload_at,
                                         const format::EntryHeader& header) {
    // The payload is found by its position, so passing over an entry needs no skipping.
    return PlaceAndRestore(
        header, [] {},
        [&](bool into_file) {
            return format::InflateEntryAt(reader, payload_at, header, compressed_, inflated_,
                                          [&](const unsigned char* bytes, size_t count) {
                                              // With no file to write to, the bytes are dropped
                                              // but the sink still accepts them, so the payload is
                                              // decoded and judged to its end.
                                              return !into_file || output_.Write(bytes, count);
                                          });
        });
}

bool EntryRestorer::RestoreWithOutcome(const format::EntryHeader& header,
                                       const format::InflateOutcome& outcome,
                                       const unsigned char* bytes, size_t count) {
    const WholeFile whole{bytes, count};
    return PlaceAndRestore(
        header, [] {},
        [&](bool into_file) {
            format::InflateOutcome written = outcome;
            // The outcome was settled beforehand; only a failed write can change it here, and
            // kSinkRefused makes PayloadFailed take the cause from output_.
            if (written.status == InflateStatus::kExact && into_file && count > 0 &&
                !output_.Write(bytes, count))
                written.status = InflateStatus::kSinkRefused;
            return written;
        },
        lanes_ && outcome.status == InflateStatus::kExact ? &whole : nullptr);
}

bool EntryRestorer::PlaceAndRestore(
    const format::EntryHeader& header, const std::function<void()>& skip,
    const std::function<format::InflateOutcome(bool into_file)>& payload, const WholeFile* whole) {
    bytes_taken_ += header.length;
    format::ChunkRef chunk = format::SplitChunkName(header.name);
    const Step step = sequence_.Next(chunk);
    if (step != Step::kStartsFile || chunk.chunked)
        whole = nullptr; // only a file of one piece is written on a worker
    if (!whole)
        DrainLanes(); // what this entry reports comes after those files
    if (step == Step::kStartsFile)
        passing_over_ = false;
    // The flag set by an unwanted first chunk lasts until the next entry that starts a file. A
    // stray chunk is still refused and counted.
    if (passing_over_ && step != Step::kStray) {
        skip(); // a chunk of a file not wanted
        return true;
    }
    // An entry that fails to take its place counts once, whatever its
    // payload holds.
    bool placed = true;
    if (step == Step::kStartsFile) {
        Start start = StartFile(header, chunk, whole);
        if (start == Start::kHandedOver)
            return true;
        if (start == Start::kPassedOver) {
            skip();
            return true;
        }
        // A refused entry goes on to have its payload read, which brings a sequential reader to
        // the next header, but a payload failure is then not counted again.
        placed = start == Start::kOpen;
    } else if (step == Step::kContinues) {
        // The list gets one item per entry, not per file: a file in three chunks appears three
        // times, once from StartFile and twice from here. The path is empty if the file was
        // refused before its folder was opened.
        if (!output_path_.empty())
            files_.AddTail(output_path_.c_str());
    } else {
        RefuseChunk(step, chunk);
        placed = false;
    }

    // A file given up at an earlier chunk is no longer open, so its later chunks are decoded
    // without being written.
    const bool into_file = placed && output_.IsOpen();
    const format::InflateOutcome outcome =
        header.length != 0 ? payload(into_file) : format::InflateOutcome();
    if (outcome.status != InflateStatus::kExact && placed)
        PayloadFailed(outcome, step, chunk, into_file);
    if (outcome.status == InflateStatus::kReadError) // the walk ends here: tell why
        framework::ReportDamage(header.name, format::kReadError, outcome.read_error.cause);
    if (step == Step::kStartsFile && !chunk.chunked)
        FinishFile(); // a plain entry is its whole file
    return !format::EndsReading(outcome.status);
}

EntryRestorer::Start EntryRestorer::StartFile(const format::EntryHeader& header,
                                              const format::ChunkRef& chunk,
                                              const WholeFile* whole) {
    // The previous file must be finished before output_path_ is cleared, because its result is
    // reported under that path.
    FinishFile();
    ++files_started_;
    output_path_.clear();
    OutputPlace place = MapEntryToOutput(settings_.target, chunk.base, settings_.relative_paths);
    if (!place.inside || header.name_cut) {
        DrainLanes();
        ++errors_; // refused before anything exists for it
        GiveUpFile(chunk.base, 0, header.name_cut ? "its name is too long" : place.refusal, false);
        return Start::kRefused;
    }
    // A file in flight at this path or among its folders goes first: its
    // outcome and this one's (and what the caller is asked) depend on which
    // is made first.
    if (lanes_ && lanes_->Touches(place.path))
        DrainLanes();
    // Another entry's file is never replaced, whatever the caller's rule
    // for files that were there: it is not even asked.
    if (const char* taken = restored_.Refusal(chunk.base)) {
        DrainLanes();
        ++errors_;
        GiveUpFile(place.path, 0, taken, false);
        return Start::kRefused;
    }
    if (settings_.wanted && !settings_.wanted(chunk.base, place.path)) {
        // Left alone at the caller's wish: no error.
        passing_over_ = true;
        sequence_.GiveUpFile();
        return Start::kPassedOver;
    }
    // The name is claimed before anything is opened and is not released if opening fails below. An
    // entry the caller did not want never gets this far and claims nothing.
    restored_.Restored(chunk.base);
    TargetFolders::Found folder = folders_.Open(place, settings_.relative_paths);
    if (!folder.folder) {
        DrainLanes();
        ++errors_;
        GiveUpFile(place.path, folder.cause, folder.refusal, true);
        return Start::kRefused;
    }
    output_path_ = place.path;
    files_.AddTail(output_path_.c_str());
    if (whole) {
        // A non-null whole implies that lanes_ exists, since RestoreWithOutcome passes it only
        // then. The lane takes over the folder, and output_ is not used for this file.
        lanes_->Restore(output_path_, std::move(folder.folder), place.name, whole->bytes,
                        whole->count);
        return Start::kHandedOver;
    }
    if (!output_.Begin(std::move(folder.folder), place.name, settings_.keep)) {
        ++errors_;
        GiveUpFile(output_path_, output_.failure().cause, output_.failure().reason, true);
        return Start::kRefused;
    }
    return Start::kOpen;
}

// Only a chunk that breaks the current file costs that file; any other misplaced chunk is reported
// under its own name and leaves the open output alone.
void EntryRestorer::RefuseChunk(Step step, const format::ChunkRef& chunk) {
    ++errors_;
    const std::string reason = format::DescribeMisplacedChunk(step, chunk.index);
    if (step == Step::kBreaksFile)
        GiveUpFile(output_path_, 0, reason, false);
    else
        framework::ReportNotRestored(settings_.boxes, chunk.base, 0, reason, false);
}

format::InflateOutcome EntryRestorer::ReadPayload(format::ArchiveReader& reader,
                                                  const format::EntryHeader& header,
                                                  bool into_file) {
    return format::InflateEntry(reader, header, compressed_, inflated_,
                                [&](const unsigned char* bytes, size_t count) {
                                    return !into_file || output_.Write(bytes, count);
                                });
}

// Called only for entries that had taken their place, so each failed entry adds one error. The
// cause is a system error code for read and write failures and 0 when the data itself is bad.
void EntryRestorer::PayloadFailed(const format::InflateOutcome& outcome, Step step,
                                  const format::ChunkRef& chunk, bool into_file) {
    const InflateStatus status = outcome.status;
    ++errors_;
    const std::string& path = output_path_.empty() ? chunk.base : output_path_;
    if (status == InflateStatus::kNoMemory) {
        CString text;
        text.Format("Unzip file %s error: Could not allocate memory to read full file.",
                    chunk.base.c_str());
        framework::ShowIfAllowed(settings_.boxes, text);
    }
    const int cause = status == InflateStatus::kReadError ? outcome.read_error.cause : 0;
    if (status == InflateStatus::kSinkRefused)
        GiveUpFile(path, output_.failure().cause, output_.failure().reason, true);
    else if (into_file || step == Step::kContinues)
        GiveUpFile(path, cause, format::PayloadFailureText(status), false);
    else
        framework::ReportNotRestored(settings_.boxes, path, cause,
                                     format::PayloadFailureText(status), false);
}

// One error covers both the damage and a chunked file it leaves incomplete, which is given up
// rather than committed.
void EntryRestorer::EndAtDamage(const format::EntryHeader& header, format::HeaderRead read,
                                const format::ArchiveReader& reader) {
    DrainLanes();
    ++errors_;
    if (read == format::HeaderRead::kReadError)
        framework::ReportDamage(header.name, format::kReadError, reader.ReadError()->cause);
    else
        framework::ReportDamage(header.name, format::DescribeHeaderFailure(read, header, reader));
    if (output_.IsOpen())
        GiveUpFile(output_path_, 0, format::OpenFileLostText(read), false);
}

// The order matters: lanes first, then the last open file, then the folder checks, which can still
// report a moved folder through FolderMoved. The error count is therefore final only after this
// returns.
void EntryRestorer::Finish() {
    DrainLanes();
    FinishFile();
    checks_.Confirm();
    compressed_.Release();
    inflated_.Release();
}

// Does not count the error; callers do that first. They pass show_message as true for trouble with
// folders or output files, and false for faults found in the archive.
void EntryRestorer::GiveUpFile(const std::string& path, int cause, const std::string& reason,
                               bool show_message) {
    output_.GiveUp();
    sequence_.GiveUpFile();
    framework::ReportNotRestored(settings_.boxes, path, cause, reason, show_message,
                                 settings_.summary);
}

// Does nothing when no file is open, so a plain entry may be finished at its end and again when
// the next file starts.
void EntryRestorer::FinishFile() {
    if (!output_.IsOpen())
        return;
    // This shared reference keeps the folder available to checks_ after Commit.
    const std::shared_ptr<const platform::OpenFolder> folder = output_.folder();
    if (!checks_.MayName(folder)) {
        output_.GiveUp(); // never named: nothing of it is left
        FolderMoved(output_path_);
        return;
    }
    if (output_.Commit()) {
        checks_.Named(output_path_, folder);
        framework::ReportRestoredNote(output_path_, output_.note());
        return;
    }
    ++errors_;
    framework::ReportNotRestored(settings_.boxes, output_path_, output_.failure().cause,
                                 output_.failure().reason, true, settings_.summary);
}

// Counts the error itself, unlike GiveUpFile, because checks_ also calls it through the callback
// set in the constructor.
void EntryRestorer::FolderMoved(const std::string& path) {
    ++errors_;
    framework::ReportNotRestored(settings_.boxes, path, CFileException::badPath, kFolderMovedReason,
                                 true, settings_.summary);
}

} // namespace ekzip::unpacking
