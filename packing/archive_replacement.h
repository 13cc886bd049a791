// The new archive of a run, written under a temporary name in the archive's
// own folder and renamed over the archive only when it is complete: a run
// that fails, gives up or is interrupted leaves the old archive as it was.
// A run given an archive output writes there instead, and nothing is
// replaced.
#pragma once

#include "platform/platform.h"
#include <ekzip/framework/cfile.h>
#include <ekzip/framework/cstring.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace ekzip::packing {

// Where a run that makes no file hands its archive's bytes; false stops it.
using ArchiveSink = std::function<bool(const void* bytes, size_t count)>;

class ArchiveReplacement {
public:
    // Checks that an existing archive may be written, then creates the
    // replacement. A file error leaves as CFileException* naming the archive.
    explicit ArchiveReplacement(const CString& archive_path);
    // With a non-empty output, file() writes to it and no file is made;
    // its errors name the archive all the same.
    ArchiveReplacement(const CString& archive_path, const ArchiveSink& output);
    // Removes the replacement unless it was committed.
    ~ArchiveReplacement();
    ArchiveReplacement(const ArchiveReplacement&) = delete;
    ArchiveReplacement& operator=(const ArchiveReplacement&) = delete;

    // The replacement, open for writing; its errors name the archive.
    CFile& file() { return *file_; }
    // The replacement's own path, for a writer that opens it itself once
    // file() is closed; empty for an output.
    const std::string& path() const { return replacement_path_; }

    // Closes the replacement and renames it over the archive, after putting
    // it on the disk when sync is set. A failure removes it and leaves as
    // CFileException* naming the archive. Nothing to do for an output.
    void Commit(bool sync);

private:
    void CreateReplacement();
    [[noreturn]] void Fail(int cause, long os_error);

    CString archive_path_;
    std::string replacement_path_;
    std::unique_ptr<CFile> file_;
    platform::PendingReplacement pending_; // for an interrupted run to remove
    bool committed_ = false;
};

} // namespace ekzip::packing
