// Writes opened source files into an archive, piece by piece, in file order.
// With one thread, one compressor and one work block serve the whole run;
// the piece limit starts at ChunkSize and only falls, when memory runs
// short. With more, pieces are compressed side by side and written in the
// same order, so the archive is byte for byte the one-thread archive. When
// memory runs short beside the workers, they go and the run goes on alone
// from the item that could not be had, as one thread would.
#pragma once

#include "format/deflater.h"
#include "packing/buffered_output.h"
#include "packing/pack_batch.h"
#include "packing/piece_writer.h"
#include "packing/previous_archive.h"
#include "packing/work_block.h"
#include <ekzip/framework/cfile.h>
#include <ekzip/framework/ui.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ekzip::packing {

// The workers that compress pieces side by side (archive_writer.cpp).
struct ParallelPieces;

class ArchiveWriter {
public:
    // files_total and bytes_total are what progress reports count towards;
    // boxes shows the messages in boxes, copy_locked packs a copy of a file
    // another program holds, made in the folder copy_folder() names; every
    // piece is compressed as compression says.
    ArchiveWriter(CFile& archive, uint64_t files_total, uint64_t bytes_total, unsigned threads,
                  bool boxes, bool copy_locked, std::function<CString()> copy_folder,
                  format::Compression compression = {});
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    enum class Stored {
        kStored,
        kNameUnstorable, // the file needs chunks and its name cannot carry them
        kNoMemory,       // no work block could be had: the run has to give up
    };
    // Stores source under entry_name: one plain entry when its length fits
    // one piece, else chunks named "%s##%d##". Stores at most the length
    // the file had when it was opened, and only the bytes it yields. When
    // the name cannot carry chunks nothing of the file is written.
    // When changed is given, it tells whether the file changed while it was
    // read (its length or change time).
    Stored StoreFile(CFile& source, const std::string& entry_name, const std::string& listed_path,
                     bool* changed = nullptr);
    // One listed file, in list order: stored, or passed over with its note
    // or its message. With several threads it is opened, read and
    // compressed on a worker, and what a host sees of it comes later, in
    // list order, on this thread. False once the run has to give up for
    // lack of memory (failed_path() names the file).
    enum class Listed { kStore, kDatabase, kUnstorableName };
    bool Add(Listed kind, CString path, std::string entry_name, const char* reason = nullptr);
    // A listed file left out before it is opened: tell() reports it in its
    // turn, after every file before it, on threads too. False as Add.
    bool LeaveOut(const std::function<void()>& tell);
    // Counts one listed file as dealt with, stored or passed over.
    void FileDone();
    // Writes everything still in flight and the buffer, then makes the last
    // progress report. kNoMemory when a piece in flight could not be
    // compressed: the run has to give up (failed_path() names its file).
    Stored Finish();
    // The last progress report of a run that gave up; nothing more is
    // written.
    void GiveUp();
    const std::string& failed_path() const { return failed_path_; }
    // Pieces that an entry of previous holds byte for byte are copied from
    // it, not compressed; previous outlives the run's last Finish or GiveUp.
    void ReuseFrom(const PreviousArchive* previous);

    uint32_t piece_limit() const { return piece_limit_; }

private:
    // Opens the file here, copying it when it is locked, stores and reports it.
    void StoreHere(const CString& path, const std::string& entry_name);
    // Whether what is stored now can be written at once: one thread, or
    // every job before it delivered.
    bool InTurn() const;
    void WritePieceInTurn(const EncodedPiece& piece, const std::string& listed_path);
    void AddToBatch(PackItem item, uint64_t bytes);
    void SubmitBatch();
    void SubmitDone(PackItem item);
    // Sets the batch aside, from the item at hand on, when an item can only
    // be dealt with once the run goes on alone; so is every batch after it.
    void DeliverBatch(PackBatch& batch);
    // False when the item needs the run alone: it is left as it is.
    bool DeliverItem(PackBatch& batch, PackItem& item);
    void StorePieceHere(const PackBatch& batch, const PackItem& item);
    // Compresses a piece with this thread's compressor into the work block's
    // output area, or takes it from the previous archive; false when the
    // compressor could not get its memory.
    bool EncodeHere(const unsigned char* input, uint32_t length, const std::string& name,
                    EncodedPiece& encoded);
    void ReportOpenFailure(const CString& path, const platform::FileError& failure);
    PackBatch NewBatch();
    // Both add the bytes they read to read. StoreSerially starts at the
    // piece of index, the read bytes before it stored already.
    Stored StoreSerially(CFile& source, const std::string& entry_name,
                         const std::string& listed_path, uint64_t length, uint64_t& read,
                         uint32_t index = 0);
    Stored StoreInParallel(CFile& source, const std::string& entry_name,
                           const std::string& listed_path, uint64_t length, uint64_t& read);
    void Report(const std::string& listed_path);
    // Delivers every job in flight, so that nothing is open on a worker.
    void DeliverEverything();
    // Once memory ran short beside the workers: delivers what is in flight,
    // lets the workers and the spare buffers go, then delivers what was set
    // aside. The rest of the run is the one-thread run.
    void GoOnAloneIfShort();
    // Takes the input of the next piece; false when the run went on alone.
    bool TakeInput(size_t room);
    // Whether the file of this identity is in flight; counts it in, or out
    // once its item is delivered.
    bool InFlight(const platform::FileId& id) const;
    void CountInFlight(const std::optional<platform::FileId>& id);
    void CountDelivered(const std::optional<platform::FileId>& id);

    BufferedOutput archive_;
    format::Deflater deflater_;
    WorkBlock block_;
    PieceReuse reuse_;
    uint32_t piece_limit_;
    Progress progress_;
    bool boxes_ = false;
    bool copy_locked_ = false;
    std::function<CString()> copy_folder_;
    SpareBuffers spares_;                      // outlives the workers that give inputs back
    std::unique_ptr<ParallelPieces> pipeline_; // null with one thread
    PackBatch batch_;                          // files gathered for the next job
    uint64_t batch_bytes_ = 0;                 // what the next job is expected to cost
    uint64_t batch_input_ = 0;                 // its largest file
    uint64_t batch_output_ = 0;                // the streams of its files at most
    bool delivering_ = false;      // jobs are being delivered: this is the turn of the one at hand
    bool short_of_memory_ = false; // beside the workers: the run is to go on alone
    std::deque<PackBatch> set_aside_; // delivered once the workers are gone, in order
    struct FileIdHash {
        size_t operator()(const platform::FileId& id) const {
            return std::hash<uint64_t>()(id.inode ^ (id.device << 40));
        }
    };
    // The listed files of jobs not yet delivered, by identity: how many
    // items of each. Two paths to one file are never open at once.
    std::unordered_map<platform::FileId, uint32_t, FileIdHash> in_flight_;
    std::string failed_path_;
};

} // namespace ekzip::packing
