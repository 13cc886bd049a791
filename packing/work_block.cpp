#include "packing/work_block.h"

#include "platform/platform.h"

#include <algorithm>

namespace ekzip::packing {

namespace {

// The input size of the next block to try: twice the old one, or the
// piece when that is more, never above the piece limit.
uint32_t NextTry(uint64_t doubled, uint32_t piece, uint32_t piece_limit) {
    return static_cast<uint32_t>(
        std::min<uint64_t>(std::max<uint64_t>(doubled, piece), piece_limit));
}

} // namespace

uint32_t OutputAreaSize(uint32_t input_size) {
    return static_cast<uint32_t>(static_cast<double>(input_size) * 1.001 + 8);
}

WorkBlock::~WorkBlock() {
    Release();
}

void WorkBlock::Release() {
    if (block_)
        platform::FreeBlock(block_);
    block_ = nullptr;
    input_size_ = 0;
    output_size_ = 0;
}

uint32_t WorkBlock::FirstTry(uint32_t piece, uint32_t piece_limit) const {
    return NextTry(2 * static_cast<uint64_t>(input_size_), piece, piece_limit);
}

void WorkBlock::Take(void* block, uint32_t input, uint32_t output) {
    Release();
    block_ = static_cast<unsigned char*>(block);
    input_size_ = input;
    output_size_ = output;
}

bool WorkBlock::Fit(uint32_t& piece, uint32_t& piece_limit) {
    if (block_ && piece <= input_size_)
        return true;
    // The old size still sets the doubling after the old block is gone.
    const uint64_t doubled = 2 * static_cast<uint64_t>(input_size_);
    Release();
    for (;;) {
        uint32_t input = NextTry(doubled, piece, piece_limit);
        uint32_t output = OutputAreaSize(input);
        void* block = platform::AllocateZeroed(static_cast<size_t>(input) + output);
        if (block) {
            Take(block, input, output);
            return true;
        }
        if (input < kSmallestFallbackBlock)
            return false;
        piece_limit = input / 2;
        piece = std::min(piece, piece_limit);
    }
}

bool WorkBlock::TryFit(uint32_t piece, uint32_t piece_limit) {
    if (block_ && piece <= input_size_)
        return true;
    const uint32_t input = FirstTry(piece, piece_limit);
    const uint32_t output = OutputAreaSize(input);
    void* block = platform::AllocateZeroed(static_cast<size_t>(input) + output);
    if (!block)
        return false;
    Take(block, input, output);
    return true;
}

} // namespace ekzip::packing
