// The writer's work block: one zero-filled allocation holding an input area
// of d bytes and, right after it, an output area of u bytes for the piece's
// compressed stream. It only grows, by doubling, and is reused for every
// piece of every file of a run.
#pragma once

#include <cstdint>

namespace ekzip::packing {

// The output area for an input area of input_size bytes: input_size * 1.001
// + 8 in double precision, truncated. Enough for deflate's stream of all but
// short, incompressible pieces.
uint32_t OutputAreaSize(uint32_t input_size);

// Below this input size a failed allocation ends the run instead of halving.
constexpr uint32_t kSmallestFallbackBlock = 2048;

class WorkBlock {
public:
    WorkBlock() = default;
    ~WorkBlock();
    WorkBlock(const WorkBlock&) = delete;
    WorkBlock& operator=(const WorkBlock&) = delete;

    // Makes the input area hold a piece of piece bytes. A piece that does
    // not fit gets a new block of the larger of twice the old input size and
    // piece, capped at piece_limit. When memory is short, piece_limit is
    // halved (and piece cut to it) and a block half the size is tried, down
    // to kSmallestFallbackBlock. False when even that fails; the block is
    // gone then.
    bool Fit(uint32_t& piece, uint32_t& piece_limit);
    // The block Fit would make first, taken while the old one is still
    // held, so that a failure changes nothing: false where Fit would have
    // had to halve, or where only freeing the old block first leaves room.
    bool TryFit(uint32_t piece, uint32_t piece_limit);
    void Release();

    unsigned char* input() const { return block_; }
    unsigned char* output() const { return block_ + input_size_; }
    uint32_t input_size() const { return input_size_; }
    uint32_t output_size() const { return output_size_; }

private:
    // The input size Fit tries first for piece.
    uint32_t FirstTry(uint32_t piece, uint32_t piece_limit) const;
    void Take(void* block, uint32_t input, uint32_t output);

    unsigned char* block_ = nullptr;
    uint32_t input_size_ = 0;  // d
    uint32_t output_size_ = 0; // u
};

} // namespace ekzip::packing
