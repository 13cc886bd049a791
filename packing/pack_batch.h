// A batch of listed files for one worker when packing on several threads.
// The worker opens, reads whole, compresses and closes each small file of
// the batch, or compresses the one piece of a large file that the calling
// thread read into it. Everything a host sees (entries written, messages,
// progress) is left for the calling thread to do, item by item, in list
// order, so that it comes out as in a serial run.
#pragma once

#include "format/deflater.h"
#include "format/whole_inflate.h"
#include "packing/pack_buffer.h"
#include "platform/platform.h"
#include <ekzip/framework/cstring.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace ekzip::packing {

class PreviousArchive;

struct PackItem {
    enum class Kind {
        kNote,           // passed over on purpose: a note for programs
        kUnstorableName, // the name cannot be stored, for reason
        kLeftOut,        // could not be opened, for failure
        kWholeFile,      // opened, read and compressed by the worker
        kPiece,          // one piece of a large file, read into the batch's input
        kFileEnd,        // the last piece of a large file is written
        kEmptyEntry,     // the header of an entry without data, made already
        // Another path of the run leads to the same file, still in flight:
        // the calling thread opens it in its turn, once that one is closed.
        kSameFileAgain,
    };
    // What the worker made of a kWholeFile or kPiece.
    enum class Outcome {
        kEntry,                // header, and payload_size bytes at payload_begin in the output
        kOpenFailed,           // failure holds why
        kStoreOnCallingThread, // locked or grown past one piece: the calling thread stores it
        kOutOfMemory,          // no memory for its buffers or its compressor: the calling thread
                               // does it alone; a piece's bytes stay in the batch's input
        kReadFailed,           // read_error holds the file's exception
    };

    Kind kind = Kind::kWholeFile;
    CString path;           // as listed
    std::string entry_name; // of the file, or of the piece
    const char* reason = nullptr;
    platform::FileError failure;
    // kWholeFile, kSameFileAgain: the file's identity, while the item is in flight.
    std::optional<platform::FileId> file_id;
    size_t input_begin = 0;  // kPiece: where its bytes start in the input
    uint32_t input_size = 0; // kPiece: bytes read; after the work, bytes the entry holds
    // The room a serial run asks of its work block for this piece: the
    // piece's length when the file was opened; 0 for an empty file.
    uint32_t wanted = 0;

    Outcome outcome = Outcome::kEntry;
    bool changed = false; // kWholeFile, kFileEnd: the file changed while it was read
    std::string header;
    size_t payload_begin = 0;
    uint32_t payload_size = 0;
    std::exception_ptr read_error;
};

// The item of an entry without data, its header made already.
PackItem EmptyEntryItem(const std::string& entry_name, const std::string& listed_path);

struct PackBatch {
    std::vector<PackItem> items;
    // Sized by the calling thread for what the items are expected to need,
    // so that a worker allocates only for a file that grew. The worker
    // gives the input back and cuts the output to output_used when done.
    PackBuffer input;
    PackBuffer output;
    size_t output_used = 0;
    uint32_t piece_limit = 0;       // a file longer than this is stored by the calling thread
    bool copy_locked = false;       // a file that cannot be opened is tried again from a copy
    SpareBuffers* spares = nullptr; // where the input goes back; else it is released
    // Entries to copy where they hold a piece's bytes; the input then has
    // room for each piece twice and a byte, to inflate the entry beside it.
    const PreviousArchive* previous = nullptr;
    size_t delivered = 0; // items the calling thread has dealt with
};

// The input room a piece of length bytes takes in a batch.
inline size_t InputRoom(const PackBatch& batch, size_t length) {
    return batch.previous ? 2 * length + 1 : length;
}

// What a worker keeps from batch to batch: its compressor, and the inflater
// that tells whether a previous archive's entry holds a piece's bytes.
struct PackCodecs {
    format::Deflater deflater;
    format::WholeInflater inflater;
};

// The worker's part: opens and compresses the whole files, compresses the
// pieces. Stops at a file whose read fails: a serial run ends there too.
void PackBatchItems(PackBatch& batch, PackCodecs& codecs);

// What a batch holds in memory once its work is done, besides its items.
inline size_t HeldBytes(const PackBatch& batch) {
    return batch.input.held() + batch.output.held();
}

} // namespace ekzip::packing
