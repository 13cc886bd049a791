// RestoreLanes: whole restored files written on the run's worker threads
// while the archive is read on, one folder to a few lanes. Each file is
// created, written and put in its place there, all or nothing as on the
// calling thread, and its outcome comes back on the calling thread in the
// order the files were handed over. Consecutive files of one folder go to a
// worker together, and new files of one folder are written by a few workers
// at a time: each holds the folder's lock only to link a file it made
// unnamed, and more writers would mostly wait on it. Files that replace
// others on a disk may be written by any worker, since most of their time
// goes to waiting for the disk (freeing the old file, writing out), which
// they overlap; in memory by a few at once.
#pragma once

#include "base/worker_pool.h"
#include "unpacking/restored_file.h"
#include "unpacking/target_folders.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ekzip::unpacking {

class RestoreLanes {
public:
    using Failed = std::function<void(const std::string& path, const RestoreFailure& failure)>;
    using Noted = std::function<void(const std::string& path, const char* note)>;

    // keep as RestoredFile::Begin takes it; the files' folders were opened
    // by folders, which tells whether each is still in place before and
    // after a worker names files in it; failed is told of each file
    // that could not be restored, noted of each restored file with a note
    // (RestoredFile::note()), on the calling thread, in order. The files are
    // written on workers's threads, which must have some.
    RestoreLanes(base::WorkerPool& workers, const std::vector<platform::FileId>& keep,
                 const TargetFolders& folders, Failed failed, Noted noted);
    ~RestoreLanes();

    // Whether a file in flight stands at path or at one of its folders, so
    // that what is done for path now could race with it.
    bool Touches(const std::string& path) const;
    // Hands over the whole file for path, name in folder, its bytes copied.
    void Restore(const std::string& path, std::shared_ptr<const platform::OpenFolder> folder,
                 const std::string& name, const unsigned char* bytes, size_t count);
    // Waits for every file in flight and reports each failure in order.
    void Drain();

private:
    struct Lanes; // the pipeline on the workers, and the files not yet handed to it
    // Hands the files gathered for one folder to the workers.
    void HandOver();
    // A file's outcome, in its turn.
    void Delivered(const std::string& path, bool restored, const RestoreFailure& failure,
                   const char* note);

    // Looks paths and their folders up without copying them.
    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::string_view path) const {
            return std::hash<std::string_view>()(path);
        }
    };

    const std::vector<platform::FileId>& keep_;
    const TargetFolders& folders_;
    Failed failed_;
    Noted noted_;
    // The paths' keys (platform/path_key.h): two spellings of one file are
    // one.
    std::unordered_set<std::string, PathHash, std::equal_to<>> in_flight_;
    std::unique_ptr<Lanes> lanes_;
};

} // namespace ekzip::unpacking
