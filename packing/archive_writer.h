// Writes opened source files into an archive, piece by piece, in file order.
// With one thread, one compressor and one work block serve the whole run;
// the piece limit starts at ChunkSize and only falls, when memory runs
// short. With more, pieces are compressed side by side and written in the
// same order, so the archive is byte for byte the one-thread archive. When
// memory runs short beside the workers, they go and the run goes on alone
// from the item that could not be had, as one thread would.
#pragma once

#include "format/deflater.h"
#include "packing/batch_queue.h"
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
#include <vector>

namespace ekzip::packing {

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
    // The steps of a run, on one thread or beside the workers
    // (archive_writer.cpp).

    // Opens the file, copying it when it is locked, stores and reports it.
    void StoreListedFile(const CString& path, const std::string& entry_name);
    void ReportOpenFailure(const CString& path, const platform::FileError& failure);
    // Reads, compresses and writes the pieces of source one after the
    // other, from the piece of index on, the read bytes before it stored
    // already; adds the bytes it reads to read.
    Stored StorePiecesNow(CFile& source, const std::string& entry_name,
                          const std::string& listed_path, uint64_t length, uint64_t& read,
                          uint32_t index = 0);
    // Compresses a piece with this thread's compressor into the work block's
    // output area, or takes it from the previous archive; false when the
    // compressor could not get its memory.
    bool EncodeInWorkBlock(const unsigned char* input, uint32_t length, const std::string& name,
                           EncodedPiece& encoded);
    // Writes or reports an item in its turn. False when it needs the run
    // alone: it is left as it is.
    bool DeliverItem(const PackBatch& batch, const PackItem& item);
    // An item that needed no work: a note, a message, an empty entry, the
    // end of a large file, or a file to store now.
    void DeliverUnpacked(const PackItem& item);
    // What a worker made of a whole file or a piece; false as DeliverItem.
    bool DeliverPacked(const PackBatch& batch, const PackItem& item);
    void WritePacked(const PackBatch& batch, const PackItem& item);
    // A whole file or piece that a worker had no memory for, stored here.
    void StoreWhatWorkerCouldNot(const PackBatch& batch, const PackItem& item);
    void CountFileDone();
    void Report(const std::string& listed_path);

    // The scheduling beside the workers (archive_writer_workers.cpp).

    // Whether what is stored now is written at once: one thread, or every
    // batch before it delivered.
    bool CanWriteNow() const;
    // Delivers an item that needs no work at once when it can be written
    // now; else the workers' batches deliver it in its turn.
    void DeliverInListOrder(PackItem item);
    void AddForWorkers(PackItem item);
    // The same pieces as StorePiecesNow, read here in order and compressed
    // by the workers; each is written when its turn comes.
    Stored StorePiecesOnWorkers(CFile& source, const std::string& entry_name,
                                const std::string& listed_path, uint64_t length, uint64_t& read);
    // Grows the work block, as a serial run would, before the first piece
    // of a file that needs a larger block is cut; false when the run gives up.
    bool GrowBlockForFirstPiece(uint32_t first);
    // Gives the next piece an input; false when the run went on alone.
    bool TakePieceInput(uint32_t piece);
    // Sets the batch aside, from the item at hand on, when an item can only
    // be dealt with once the run goes on alone; so is every batch after it.
    void DeliverBatch(PackBatch& batch);
    // False when an item needs the run alone.
    bool DeliverItems(PackBatch& batch);
    // Delivers every batch in flight, so that nothing is open on a worker.
    void DeliverAllInFlight();
    // Once memory ran short beside the workers: delivers what is in flight,
    // lets the workers go, then delivers what was set aside. The rest of
    // the run is the one-thread run.
    void DropWorkersIfShortOfMemory();

    BufferedOutput archive_;
    format::Deflater deflater_;
    WorkBlock block_;
    PieceReuse reuse_;
    uint32_t piece_limit_;
    Progress progress_;
    bool boxes_ = false;
    bool copy_locked_ = false;
    std::function<CString()> copy_folder_;
    std::unique_ptr<BatchQueue> workers_; // null with one thread, or once the run went on alone
    bool writing_in_order_ = false; // batches are being delivered: the item at hand is in its turn
    std::deque<PackBatch> after_workers_; // delivered once the workers are gone, in order
    std::string failed_path_;
};

} // namespace ekzip::packing
