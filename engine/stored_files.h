// The stored files of an archive as a person thinks of them: one record per
// file, its chunks taken together, handed over as the headers are read, so
// that a listing of any length needs no memory for the whole of it.
#pragma once

#include "../framework/ekzip_export.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ekzip {

struct StoredFile {
    std::string entry_name;         // as stored: no chunk suffix, backslashes
    uint64_t length = 0;            // the whole file's bytes, all chunks summed
    uint64_t compressed_length = 0; // payload bytes of all its chunks
    uint32_t chunks = 0;            // entries that hold it; 1 for a plain entry
};

// Walks the headers of the archive at path without decompressing and hands
// each stored file to visit once its last chunk has been read, in archive
// order; returns how many it handed. A chunk joins the file before it when
// it carries that file's name, and is passed over otherwise, as it would
// find no file on restoring. Damage ends the walk and is reported as an
// event (framework/events.h): a header cut short or unsound, or a payload
// that runs past the end of the archive, whose file is not handed over,
// since it cannot be restored. An archive that cannot be opened lists
// nothing.
EKZIP_API uint64_t ListStoredFiles(const char* path,
                                   const std::function<void(const StoredFile&)>& visit);

} // namespace ekzip
