// Buffers of packing jobs: what is cut stays whole up to the cut, memory
// given back can be taken again, and a spare's pages serve the next job.
#include "packing/pack_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ekzip::packing::PackBuffer;
using ekzip::packing::SpareBuffers;

constexpr size_t KiB = 1024;

void Fill(PackBuffer& buffer, size_t size, unsigned char seed) {
    for (size_t i = 0; i < size; ++i)
        buffer.data()[i] = static_cast<unsigned char>(seed + i * 7);
}

bool Holds(const PackBuffer& buffer, size_t size, unsigned char seed) {
    for (size_t i = 0; i < size; ++i)
        if (buffer.data()[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}

TEST(PackBuffer, ACutKeepsItsFirstBytesAndGrowsBackIntoUsableBytes) {
    for (size_t size : {300 * KiB, 5 * KiB}) { // whole pages, and the heap
        PackBuffer buffer;
        buffer.Reserve(size);
        Fill(buffer, size, 3);
        buffer.ShrinkTo(size / 3 + 1);
        EXPECT_EQ(buffer.held(), buffer.paged() ? size / 3 + 1 : size);
        ASSERT_TRUE(Holds(buffer, size / 3 + 1, 3)) << size;
        buffer.Reserve(2 * size, size / 3 + 1);
        EXPECT_TRUE(Holds(buffer, size / 3 + 1, 3)) << size;
        Fill(buffer, 2 * size, 9); // every byte of the grown buffer can be written
        EXPECT_TRUE(Holds(buffer, 2 * size, 9)) << size;
    }
}

TEST(PackBuffer, SparesServeLaterJobsWithTheirPages) {
    SpareBuffers spares;
    PackBuffer input = spares.Take(1024 * KiB);
    unsigned char* pages = input.data();
    Fill(input, 1024 * KiB, 1);
    spares.GiveBack(std::move(input), false); // its memory goes back
    PackBuffer next = spares.Take(700 * KiB);
    EXPECT_EQ(next.data(), pages);
    EXPECT_EQ(next.held(), 700 * KiB);
    Fill(next, 700 * KiB, 5); // discarded pages are usable again
    EXPECT_TRUE(Holds(next, 700 * KiB, 5));
    // A spare too small for a job is passed over.
    spares.GiveBack(std::move(next), true);
    PackBuffer larger = spares.Take(4096 * KiB);
    EXPECT_NE(larger.data(), pages);
    Fill(larger, 4096 * KiB, 2);
    EXPECT_TRUE(Holds(larger, 4096 * KiB, 2));
}

} // namespace
