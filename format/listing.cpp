// The listing: walks an archive's entry headers without decompressing and
// gives one record per stored file, made from its entry of chunk index 0.

#include "engine/ekzip_engine.h"
#include "format/archive_reader.h"
#include "format/entry.h"
#include "format/path_split.h"

#include <cstring>

namespace {

// Copies text into a name field; a name too long for it keeps its first
// 259 characters, so every field stays zero-terminated.
void CopyNameField(char (&field)[260], const std::string& text) {
    size_t count = text.size() < sizeof field - 1 ? text.size() : sizeof field - 1;
    std::memcpy(field, text.data(), count);
    field[count] = '\0';
}

CekZipFileAttribute MakeRecord(const std::string& base, const ekzip::format::EntryHeader& header) {
    CekZipFileAttribute record;
    std::memset(&record, 0, sizeof record);
    ekzip::format::PathParts parts = ekzip::format::SplitEntryName(base);
    CopyNameField(record.FileName, parts.name + parts.extension);
    CopyNameField(record.EntryName, base);
    record.Length = header.length;
    record.CompressedLength = header.compressed_length;
    return record;
}

} // namespace

int CekZipEngine::GetZipFileAttributes(CList<CekZipFileAttribute, CekZipFileAttribute&>& records) {
    records.RemoveAll();
    if (!IsExistingFile(ZipFile))
        return 0;
    const uint64_t archive_size = ekzip::format::ArchiveSize(ZipFile.str());
    ekzip::format::ArchiveReader reader(ZipFile.str());
    int count = 0;

    ekzip::format::EntryHeader header;
    while (reader.ReadEntryHeader(header) == ekzip::format::HeaderRead::kEntry) {
        ekzip::format::ChunkRef chunk = ekzip::format::SplitChunkName(header.name);
        if (chunk.index == 0) {
            CekZipFileAttribute record = MakeRecord(chunk.base, header);
            records.AddTail(record);
            ++count;
        }
        // Unlike extraction, the listing always skips the compressed length.
        reader.Skip(header.compressed_length);
        if (reader.Position() == archive_size)
            break;
    }
    return count;
}
