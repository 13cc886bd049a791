/*
 * Builds legacy records in a memory stream, stores that stream through the compressed file, and
 * reads record headers back. Records are appended first and stored once, because storing detaches
 * the stream's memory block.
 */
#include "format/legacy_stream.h"

#include "format/compressed_file.h"
#include "format/entry.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace ekzip::format {

namespace {

// The most bytes handed to the compressed file in one Write.
constexpr ULONGLONG kLargestWrite = 0x40000000;

struct FreeStream {
    void operator()(BYTE* bytes) const { std::free(bytes); }
};

} // namespace

std::string LegacyRecordHeader(const std::string& entry_name, uint32_t length) {
    std::string header = entry_name + '\n' + std::to_string(static_cast<int>(length)) + '\n';
    // The newline after the name guarantees a match, so a name of backslashes alone becomes an
    // empty line. The name \\a\b with length 5 gives the lines a\b and 5.
    return header.substr(header.find_first_not_of('\\'));
}

void AppendLegacyRecord(CMemFile& stream, const std::string& entry_name, const void* bytes,
                        uint32_t length) {
    std::string header = LegacyRecordHeader(entry_name, length);
    stream.Write(header.data(), static_cast<UINT>(header.size()));
    stream.Write(bytes, length);
}

void StoreLegacyStream(CMemFile& stream, const char* archive_path) {
    CompressedFile archive(archive_path, CFile::modeCreate | CFile::modeWrite);
    // Measured before Detach takes the block away from the stream.
    ULONGLONG stream_length = stream.GetLength();
    std::unique_ptr<BYTE, FreeStream> bytes(stream.Detach());
    // Handed over in pieces that an unsigned count can carry, so a stream of
    // 4 GiB or more is stored whole.
    for (ULONGLONG done = 0; done < stream_length;) {
        // A stream of 0x90000000 bytes goes as two pieces of 0x40000000 and one of 0x10000000.
        ULONGLONG piece = std::min(stream_length - done, kLargestWrite);
        archive.Write(bytes.get() + done, static_cast<UINT>(piece));
        done += piece;
    }
    archive.Close();
}

bool ReadLegacyRecordHeader(ArchiveReader& reader, LegacyRecord& record) {
    std::string length_line;
    bool number_cut = false;
    bool read_any = false;
    record.name_cut = false;
    if (!reader.ReadLine(record.name, kMaxKeptNameLength, false, record.name_cut, read_any) ||
        !reader.ReadLine(length_line, kMaxKeptNumberLength, true, number_cut, read_any))
        return false;
    // Reached only when both lines were read; after a false return record.length still holds its
    // earlier value.
    record.length = ParseHeaderNumber(length_line);
    return true;
}

} // namespace ekzip::format
