// One file being restored, all or nothing. Where a file already stands at
// the output path, the new one is written under a temporary name beside it
// and renamed over it only once every byte was written and the file closed;
// where nothing stands there, the file is created in place, exclusively.
// Given up, it leaves nothing: the temporary or new file is removed and a
// file that stood there before is as it was. A link at the path is
// replaced, never written through, and the archive being read is never
// written.
#pragma once

#include "platform/platform.h"

#include <string>
#include <vector>

namespace ekzip::engine {

// Why a restore failed: the file-error cause code (0 when none applies) and
// a few words.
struct RestoreFailure {
    int cause = 0;
    std::string reason;
};

class RestoredFile {
public:
    RestoredFile() = default;
    // on_worker: one of several written at once on worker threads, each
    // recorded for an interrupted run to remove in a slot of its own.
    explicit RestoredFile(bool on_worker) : on_worker_(on_worker) {}
    ~RestoredFile() { GiveUp(); }
    RestoredFile(const RestoredFile&) = delete;
    RestoredFile& operator=(const RestoredFile&) = delete;

    // Starts the file for path; keep lists the files that must not be
    // written (the archive being read). False with failure() set.
    bool Begin(const std::string& path, const std::vector<platform::FileId>& keep);
    bool IsOpen() const { return file_ != platform::kNoFile; }
    // Appends count bytes; false with failure() set.
    bool Write(const void* bytes, size_t count);
    // Closes the file and puts it in its place; false with failure() set,
    // and then nothing of it is left.
    bool Commit();
    // Removes what was made for the file, if anything.
    void GiveUp();

    const RestoreFailure& failure() const { return failure_; }

private:
    bool Fail(int cause, const char* reason);
    bool Fail(const platform::FileError& error, const char* reason);
    bool OpenTemporaryBeside();
    // Makes the file with create (a handle, or kNoFile with error) and
    // records it for an interrupted run to remove in the same step; made_
    // tells whether it was made. False, with failure() set, when the run is
    // being stopped and nothing may be made.
    template <class Create> bool MakeRecorded(Create create, platform::FileError& error);
    // Where what this object made stands: the temporary, or the path.
    const std::string& MadePath() const { return temporary_.empty() ? path_ : temporary_; }
    // Records what was made, for an interrupted run to remove, or forgets it.
    void Hold(const std::string& made);
    void Release();

    std::string path_;
    std::string temporary_; // empty when the file is made in place
    platform::FileHandle file_ = platform::kNoFile;
    bool made_ = false; // a file of this object's stands at the temporary or the path
    RestoreFailure failure_;
    bool on_worker_ = false;
    int pending_slot_ = platform::kNoPendingSlot;
};

} // namespace ekzip::engine
