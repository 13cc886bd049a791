// Which stored file each entry belongs to. A file is one plain entry, or
// chunks of one base with the indexes 0, 1, 2 ... as consecutive entries.
// Extraction and verify follow the same rule, so that verify finds sound
// exactly the chunks that extraction can put in their place.
#pragma once

#include "format/entry.h"

#include <string>

namespace ekzip::format {

class ChunkSequence {
public:
    enum class Step {
        kStartsFile, // index 0: a new file; the one before it is complete
        kContinues,  // the next chunk of the open file
        kBreaksFile, // a chunk of the open file, but not the next one: that
                     // file cannot be whole
        kStray,      // a chunk of no open file: it goes nowhere
    };

    // Places the next entry; its chunk reference comes from SplitChunkName.
    Step Next(const ChunkRefView& chunk);
    Step Next(const ChunkRef& chunk) {
        return Next(ChunkRefView{chunk.base, chunk.index, chunk.chunked});
    }
    // The open file was given up: its later chunks go nowhere, unreported.
    void GiveUpFile() { given_up_ = open_; }
    // Whether the chunks of the open file are going nowhere.
    bool FileGivenUp() const { return open_ && given_up_; }

private:
    bool open_ = false; // a chunked file is open for more chunks
    bool given_up_ = false;
    std::string base_;
    int next_index_ = 0;
};

} // namespace ekzip::format
