// The listing: walks an archive's entry headers without decompressing and
// gives one record per stored file, made from its entry of chunk index 0.
#pragma once

#include "format/archive_reader.h"
#include "format/entry.h"
#include <ekzip/format/zip_file_attribute.h>

#include <functional>
#include <string>

namespace ekzip::reading {

// Hands every entry's header and its chunk reference to visit, in archive
// order, reading headers only and skipping payloads; whole is false for an
// entry whose payload runs past the end of the archive, the last one
// handed. Damage (such a payload, or a header cut short or unsound) ends the
// walk and is reported as an event. An archive that cannot be opened has no
// entries.
// The chunk reference views the header's name.
using HeaderVisit =
    std::function<void(const format::EntryHeader&, const format::ChunkRefView&, bool whole)>;
void WalkEntryHeaders(const std::string& archive_path, const HeaderVisit& visit);

// Hands the record of every stored file, in archive order, to add; returns
// how many it handed. An entry of chunk index 0 whose payload is cut short
// still gives its record, with its declared numbers. An archive that cannot be opened lists
// nothing.
int ListArchive(const std::string& archive_path,
                const std::function<void(CekZipFileAttribute&)>& add);

} // namespace ekzip::reading
