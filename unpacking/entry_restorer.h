// The extractor's work on one archive: each entry read is placed (a new
// file, the next chunk of the open one, or a chunk out of its place), its
// payload is inflated into the open file, and each file is put in its place
// whole once its last entry was read, or given up and reported.
#pragma once

#include "format/archive_reader.h"
#include "format/chunk_sequence.h"
#include "format/entry_inflater.h"
#include "format/inflate_buffer.h"
#include "format/restored_places.h"
#include "framework/run_messages.h"
#include "unpacking/output_path.h"
#include "unpacking/placement_checks.h"
#include "unpacking/restore_lanes.h"
#include "unpacking/restored_file.h"
#include "unpacking/target_folders.h"
#include <ekzip/framework/collections.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ekzip::unpacking {

struct RestoreSettings {
    std::string target; // the target folder, without a trailing separator
    bool boxes = false; // whether the run shows its messages in boxes
    bool relative_paths = false;
    std::vector<platform::FileId> keep; // files never to write (the archive)
    // The run's workers, when it has some: whole files are written on them.
    base::WorkerPool* workers = nullptr;
    // Whether the caller wants the stored file (entry base, output path)
    // restored; one it does not want is passed over, chunks and all.
    std::function<bool(const std::string&, const std::string&)> wanted;
    // Where the files not restored are gathered for the user, for one box at
    // the end of the run; null shows a box for each.
    framework::NotRestoredSummary* summary = nullptr;
};

class EntryRestorer {
public:
    // Failures are counted in errors; restored paths are appended to files.
    EntryRestorer(RestoreSettings settings, int& errors, CStringList& files);

    // Restores the entry whose header was just read, reading its payload.
    // False when reading cannot go on (the payload is cut short or a read
    // of it failed).
    bool RestoreFromReader(format::ArchiveReader& reader, const format::EntryHeader& header);
    // The same for an entry whose payload's outcome is already known (read
    // whole and inflated elsewhere, or settled from its header, the payload
    // passed over): the outcome, and its bytes when it is exact. With
    // writer threads, an exact file of one piece is written on a worker.
    bool RestoreWithOutcome(const format::EntryHeader& header,
                            const format::InflateOutcome& outcome, const unsigned char* bytes,
                            size_t count);
    // The same for an entry whose payload the walk passed over, left where
    // it lies in the archive at payload_at: it is read from there, as
    // RestoreFromReader reads it, and written on this thread.
    bool RestoreFromArchiveAt(const format::ArchiveReader& reader, uint64_t payload_at,
                              const format::EntryHeader& header);
    // The walk met a header that is damaged or cut short, or a read of it
    // failed: it ends there, and a chunked file still open may lack chunks.
    void EndAtDamage(const format::EntryHeader& header, format::HeaderRead read,
                     const format::ArchiveReader& reader);
    // Puts the last file in its place.
    void Finish();

    const std::string& current_path() const { return output_path_; }
    uint64_t files_started() const { return files_started_; }
    // The bytes of the entries taken so far, as their headers declare them:
    // what the files restored so far hold, for progress.
    uint64_t bytes_taken() const { return bytes_taken_; }

private:
    using Step = format::ChunkSequence::Step;
    // Places the entry, then takes its payload through payload(into_file),
    // or passes it over through skip().
    // A file's whole bytes, to be written on a worker.
    struct WholeFile {
        const unsigned char* bytes;
        size_t count;
    };
    // whole, when given, holds the entry's bytes for a worker to write if
    // the entry is a file of one piece.
    bool PlaceAndRestore(const format::EntryHeader& header, const std::function<void()>& skip,
                         const std::function<format::InflateOutcome(bool into_file)>& payload,
                         const WholeFile* whole = nullptr);
    enum class Start { kOpen, kRefused, kPassedOver, kHandedOver };
    // Begins the file of an entry of index 0; whole: hands it to a worker.
    Start StartFile(const format::EntryHeader& header, const format::ChunkRef& chunk,
                    const WholeFile* whole);
    // Waits for the files being written on workers and reports their
    // failures, so that what comes next is reported after them.
    void DrainLanes();
    // Counts and reports a chunk that cannot go where it belongs.
    void RefuseChunk(Step step, const format::ChunkRef& chunk);
    // Inflates the payload into the open file, or into nothing.
    format::InflateOutcome ReadPayload(format::ArchiveReader& reader,
                                       const format::EntryHeader& header, bool into_file);
    void PayloadFailed(const format::InflateOutcome& outcome, Step step,
                       const format::ChunkRef& chunk, bool into_file);
    // The open file is lost; its later chunks go nowhere.
    void GiveUpFile(const std::string& path, int cause, const std::string& reason,
                    bool show_message);
    void FinishFile();
    // Counts and reports a file that failed, or may lie outside the target,
    // because its folder left its place.
    void FolderMoved(const std::string& path);

    RestoreSettings settings_;
    int& errors_;
    CStringList& files_;
    format::ChunkSequence sequence_;
    // The files entries of this run went to: no later entry replaces one.
    format::RestoredFiles restored_;
    RestoredFile output_;
    format::InflateBuffer compressed_;
    format::InflateBuffer inflated_;
    // The file that entries of chunk index 0 name and later chunks follow;
    // empty before the first such entry and after one that was refused.
    std::string output_path_;
    // The entry's folder, opened by handle below the target; its missing
    // folders are made with relative paths.
    TargetFolders folders_;
    // Whether the folders of the files named here are still in place.
    PlacementChecks checks_;
    bool passing_over_ = false;           // the open file is one the caller does not want
    std::unique_ptr<RestoreLanes> lanes_; // null without workers
    uint64_t files_started_ = 0;
    uint64_t bytes_taken_ = 0;
};

} // namespace ekzip::unpacking
