// The stored files of an archive as a person thinks of them: one record per
// file, its chunks taken together, handed over as the headers are read, so
// that a listing of any length needs no memory for the whole of it; and
// their bytes, for a program that writes them elsewhere than to files.
#pragma once

#include "../framework/ekzip_export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// A stored file that could not be handed over whole, and why.
struct StoredFileProblem {
    std::string entry_name; // the stored name, chunk suffix included
    std::string reason;     // a short text a person can read
};

struct StoredBytesReport {
    bool opened = false; // false when the archive could not be read at all
    uint64_t files = 0;  // files whose every byte was handed over
    std::vector<StoredFileProblem> problems;
    bool ok() const { return opened && problems.empty(); }
};

// Hands the bytes of each stored file that wanted selects (by its entry
// name) to take, in archive order, without writing anything to the disk.
// Every entry's bytes are handed over only once its payload inflated to
// exactly its header's length, so a damaged chunk hands over nothing of
// itself; the chunks before it in the same file were handed over already,
// and the problem names the file. A payload too large to be held (no entry
// the writer makes) is handed over as it inflates. Damage is judged as
// extraction judges it: a header damaged or cut short ends the walk, a
// chunk out of its place or a payload that does not inflate to its length
// gives up its file. take returning false ends the walk as a problem.
EKZIP_API StoredBytesReport
ReadStoredFiles(const char* path, const std::function<bool(const char* entry_name)>& wanted,
                const std::function<bool(const void* bytes, size_t count)>& take);

struct StoredFilesRemoval {
    bool opened = false;                     // false when the archive could not be read at all
    bool written = false;                    // the archive was replaced by one without the files
    uint64_t removed = 0;                    // stored files left out
    uint64_t kept = 0;                       // stored files copied
    std::vector<StoredFileProblem> problems; // damage that left the archive as it was
};

// Writes the archive at path anew without the stored files that removed
// selects (by entry name), copying every other entry's header and payload
// byte for byte, nothing inflated or compressed again; a file's chunks go or
// stay together. The new archive replaces the old by a rename once it is
// complete, as Zip's does (put on the disk first when sync is set). A
// damaged archive, as VerifyArchive judges it, is left as it was, and its
// damage is the report's problems; so is one that nothing is removed from.
// A file error leaves as CFileException* naming the archive, which is then
// as it was.
EKZIP_API StoredFilesRemoval RemoveStoredFiles(
    const char* path, const std::function<bool(const char* entry_name)>& removed, bool sync);

} // namespace ekzip
