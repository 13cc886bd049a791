// Writes opened source files into an archive, piece by piece, in file order.
// One compressor and one work block serve the whole run; the piece limit
// starts at ChunkSize and only falls, when memory runs short.
#pragma once

#include "engine/work_block.h"
#include "format/codec.h"
#include "framework/cfile.h"
#include "framework/ui.h"

#include <cstdint>
#include <string>

namespace ekzip::engine {

class ArchiveWriter {
public:
    // files_total and bytes_total are what progress reports count towards.
    ArchiveWriter(CFile& archive, uint64_t files_total, uint64_t bytes_total);

    enum class Stored {
        kStored,
        kNameUnstorable, // the file needs chunks and its name cannot carry them
        kNoMemory,       // no work block could be had: the run has to give up
    };
    // Stores source under entry_name: one plain entry when its length fits
    // one piece, else chunks named "%s##%d##". Stores at most the length
    // the file had when it was opened, and only the bytes it yields. When
    // the name cannot carry chunks nothing of the file is written.
    Stored StoreFile(CFile& source, const std::string& entry_name, const std::string& listed_path);
    // Counts one listed file as dealt with, stored or passed over.
    void FileDone();
    // The last progress report of the run.
    void Finish();

    uint32_t piece_limit() const { return piece_limit_; }

private:
    void Report(const std::string& listed_path);

    CFile& archive_;
    CekZipComp comp_;
    WorkBlock block_;
    uint32_t piece_limit_;
    Progress progress_;
};

} // namespace ekzip::engine
