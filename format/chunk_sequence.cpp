#include "format/chunk_sequence.h"

namespace ekzip::format {

ChunkSequence::Step ChunkSequence::Next(const ChunkRefView& chunk) {
    if (chunk.index == 0) {
        // Only a chunked file can go on; a plain entry is whole in itself.
        open_ = chunk.chunked;
        given_up_ = false;
        if (open_)
            base_ = chunk.base; // only an open file is compared with
        next_index_ = 1;
        return Step::kStartsFile;
    }
    if (open_ && chunk.base == base_) {
        if (chunk.index == next_index_) {
            ++next_index_;
            return Step::kContinues;
        }
        // A missing, repeated or earlier chunk: the file cannot be whole,
        // and nothing more of it is placed.
        bool was_given_up = given_up_;
        given_up_ = true;
        next_index_ = -1;
        return was_given_up ? Step::kContinues : Step::kBreaksFile;
    }
    return Step::kStray;
}

} // namespace ekzip::format
