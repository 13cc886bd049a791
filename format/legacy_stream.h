// The legacy single-stream format's records: each file is "%s\n%d\n" (its
// entry name less leading backslashes, its length) followed by its bytes,
// uncompressed, and the whole stream of records is stored through the
// compressed file.
#pragma once

#include "format/archive_reader.h"
#include <ekzip/framework/cfile.h>

#include <cstdint>
#include <string>

namespace ekzip::format {

// "%s\n%d\n" from the entry name and the length, less every leading
// backslash.
std::string LegacyRecordHeader(const std::string& entry_name, uint32_t length);

// Appends one record, header and bytes, to the stream held in memory.
void AppendLegacyRecord(CMemFile& stream, const std::string& entry_name, const void* bytes,
                        uint32_t length);

// Stores the whole stream as the archive through the compressed file,
// creating or emptying it. File errors leave as CFileException*.
void StoreLegacyStream(CMemFile& stream, const char* archive_path);

struct LegacyRecord {
    std::string name;
    bool name_cut = false; // the name was too long to keep
    uint32_t length = 0;   // the content bytes that follow the header
};

// Reads the next record's header from the decompressed stream; false when
// the stream ends before a whole header. The caller then consumes or skips
// exactly record.length bytes of content.
bool ReadLegacyRecordHeader(ArchiveReader& reader, LegacyRecord& record);

} // namespace ekzip::format
