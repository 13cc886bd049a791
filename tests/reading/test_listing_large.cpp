// Archives of 4 GiB and more: the read position and the archive's size are
// compared whole, so an archive whose size agrees with an early position in
// its low 32 bits is still read to its end. The payloads are left as holes
// of a sparse file, since the listing only reads headers.
#include "format/entry.h"
#include <ekzip/engine/ekzip_engine.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ekzip::format::FormatEntryHeader;

struct SparseEntry {
    std::string name;
    uint32_t compressed_length;
};

// Writes each header at its place and leaves the payloads as holes.
void WriteSparseArchive(const std::string& path, const std::string& first_entry,
                        const std::vector<SparseEntry>& entries) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(first_entry.data(), static_cast<std::streamsize>(first_entry.size()));
    uint64_t position = first_entry.size();
    for (const SparseEntry& entry : entries) {
        std::string header = FormatEntryHeader(entry.name, 1, entry.compressed_length);
        out.seekp(static_cast<std::streamoff>(position));
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        position += header.size() + entry.compressed_length;
    }
    // The last payload ends the file.
    out.seekp(static_cast<std::streamoff>(position - 1));
    out.put('\0');
}

TEST(ListingLarge, ArchiveOfMoreThanFourGibibytesIsListedToItsEnd) {
    ekzip::testing::ScratchDir dir;
    std::string first = ekzip::testing::EntryBytes("a.txt", "hello");
    // Three entries of exactly 4 GiB together: after the first entry the
    // position equals the archive's size in its low 32 bits.
    const uint64_t kFourGiB = uint64_t{1} << 32;
    std::vector<SparseEntry> entries = {{"b.bin", 0x7FFFFFFF}, {"c.bin", 0x7FFFFFFF - 200}};
    uint64_t used = 0;
    for (const SparseEntry& entry : entries)
        used += FormatEntryHeader(entry.name, 1, entry.compressed_length).size() +
                entry.compressed_length;
    uint32_t last =
        static_cast<uint32_t>(kFourGiB - used - FormatEntryHeader("d.bin", 1, 0).size());
    while (used + FormatEntryHeader("d.bin", 1, last).size() + last != kFourGiB)
        --last;
    entries.push_back({"d.bin", last});
    std::string path = dir / "big.ezp";
    WriteSparseArchive(path, first, entries);

    CekZipEngine engine(path, 0);
    CList<CekZipFileAttribute, CekZipFileAttribute&> records;
    ASSERT_EQ(engine.GetZipFileAttributes(records), 4);
    EXPECT_STREQ(records.GetTail().EntryName, "d.bin");
    EXPECT_EQ(records.GetTail().CompressedLength, last);
}

} // namespace
