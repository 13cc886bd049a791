// Checking an archive without writing anything: every entry is decompressed
// in memory and compared with what its header declares.
#pragma once

#include "../framework/ekzip_export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ekzip {

struct VerifyProblem {
    std::string entry_name; // the stored name, chunk suffix included
    std::string reason;     // a short text a person can read
    int cause = 0;          // a failed read's file-error cause; 0 for damage
};

struct VerifyReport {
    bool opened = false;  // false when the archive could not be read at all
    uint64_t entries = 0; // entries read, chunks counted one by one
    uint64_t files = 0;   // stored files (entries of chunk index 0)
    uint64_t bytes = 0;   // bytes the entries declare, before compression
    std::vector<VerifyProblem> problems;
    bool ok() const { return opened && problems.empty(); }
};

// Reads the archive at path entry by entry and reports each damaged entry:
// a payload that does not inflate, inflates to another length than its
// header says, is cut short by the end of the archive, a header that is or
// that is damaged, a read of the archive that fails, a chunk out of its place, a name that cannot
// be restored. Entries are judged by the rules extraction follows: verify is OK exactly when
// extraction with relative paths restores every entry whole, a target that can take the files
// granted. Reading stops at a damaged header.
EKZIP_API VerifyReport VerifyArchive(const char* path);
// The same on threads: payloads are inflated side by side and judged in
// archive order, so the report is the one-thread report; 1 is the call
// above, 0 one thread per core.
EKZIP_API VerifyReport VerifyArchive(const char* path, unsigned threads);

// Whether the file at path is one of this library's archives as far as its
// start tells: it is empty (the archive of an empty list), or its first
// header is a sound entry header. A file that cannot be read is not.
EKZIP_API bool IsEkZipArchive(const char* path);

} // namespace ekzip
