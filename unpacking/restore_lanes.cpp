#include "unpacking/restore_lanes.h"

#include "base/ordered_pipeline.h"
#include "platform/path_key.h"
#include <ekzip/framework/exceptions.h>

#include <algorithm>
#include <string_view>

namespace ekzip::unpacking {

namespace {

// A small file counts as a block.
constexpr size_t kFileFloor = 4096;
// Files of one folder handed to a worker at once, at most, by number and by
// bytes: a run of small files costs one hand-over, not one each.
constexpr size_t kFilesPerJob = 64;
constexpr size_t kBytesPerJob = 256u << 10;
// Delivered jobs' byte buffers kept for later jobs, at most, so that the
// copies go to memory already mapped.
constexpr size_t kSpareBuffers = 8;

// In an unnamed namespace, so that the pipeline's types stay the library's
// own and are not exported.
struct LaneFile {
    std::string path;
    std::string name;
    size_t bytes_at = 0; // its bytes within the job's
    size_t count = 0;
    bool restored = false;
    RestoreFailure failure;
    const char* note = nullptr;
};

struct LaneJob {
    std::shared_ptr<const platform::OpenFolder> folder;
    uintptr_t lane = 0; // the folder's, by its path
    std::vector<LaneFile> files;
    std::vector<unsigned char> bytes;
    size_t cost = 0;
};

// Two folders share a lane only when their paths hash alike; sharing one
// only makes their files wait for each other.
uintptr_t LaneOf(const platform::OpenFolder& folder) {
    const uintptr_t lane = platform::PathKeyHash(folder.path());
    return lane == base::OrderedPipeline<LaneJob>::kNoLane ? 1 : lane;
}

// Writers of one folder's replacements at once where its files stay in
// memory: there the folder's lock is most of what a replacement costs, and
// more writers only wait on it.
constexpr unsigned kMemoryWritersPerFolder = 3;
// Writers of one folder's new files at once. A new file is made unnamed and
// written before it is linked, so its writer holds the folder's lock only
// for the link; beyond a few writers they mostly wait on it, and take more
// CPU time for no shorter run.
constexpr unsigned kNewFileWritersPerFolder = 4;

// The next in turn of a folder's writers lanes, the first being own.
uintptr_t OneOfLanes(uintptr_t own, unsigned writers, unsigned& turn) {
    const uintptr_t lane = own + uintptr_t{2} * (turn++ % writers);
    return lane == base::OrderedPipeline<LaneJob>::kNoLane ? 1 : lane;
}

// The lane of a job of one folder whose first file is first_name; turn
// counts the jobs handed to one of a few lanes of their folder's, of any
// folder. New files of one folder go to a few lanes of the folder's, which
// lets one large folder be written by several workers while the folder's
// lock, held only to link each file, stays little contended. Files that
// replace others on a disk spend most of their time waiting for it (the
// old file's blocks freed, the new data written out), which writers of one
// folder overlap, so such jobs go to any worker, and in memory to a few
// lanes of the folder's.
uintptr_t LaneFor(const platform::OpenFolder& folder, const std::string& first_name,
                  unsigned& turn) {
    const uintptr_t own = LaneOf(folder);
    if (folder.facts().made_empty ||
        platform::LookAtFileIn(folder, first_name).kind == platform::PathKind::kMissing)
        return OneOfLanes(own, kNewFileWritersPerFolder, turn); // new files
    if (folder.facts().written_back)
        return base::OrderedPipeline<LaneJob>::kNoLane;
    return OneOfLanes(own, kMemoryWritersPerFolder, turn);
}

void FailMoved(LaneFile& file) {
    file.restored = false;
    file.failure = RestoreFailure{CFileException::badPath, kFolderMovedReason};
    file.note = nullptr;
}

// The folder is looked for at its place once before the job's files are
// named and once after: a folder moved out of the target meanwhile takes
// none of them unreported, and the check costs two calls a job, not a file.
void RestoreAll(LaneJob& job, const std::vector<platform::FileId>& keep,
                const TargetFolders& folders) {
    if (!folders.InPlace(*job.folder)) {
        for (LaneFile& file : job.files)
            FailMoved(file); // nothing made, nothing named
        job.folder.reset();
        return;
    }
    bool any_restored = false;
    for (LaneFile& file : job.files) {
        RestoredFile restored;
        file.restored = restored.Begin(job.folder, file.name, keep) &&
                        restored.Write(job.bytes.data() + file.bytes_at, file.count) &&
                        restored.Commit();
        file.failure = restored.failure();
        file.note = restored.note();
        any_restored = any_restored || file.restored;
    }
    // Those named may now lie outside: they fail, and stay where they are,
    // since removing a name there could remove someone else's file.
    if (any_restored && !folders.InPlace(*job.folder))
        for (LaneFile& file : job.files)
            if (file.restored)
                FailMoved(file);
    job.folder.reset();
}

} // namespace

struct RestoreLanes::Lanes {
    base::OrderedPipeline<LaneJob> pipeline;
    std::function<void(LaneJob&)> deliver;
    LaneJob gathering; // the files of one folder not yet handed over
    std::vector<std::vector<unsigned char>> spare;
    unsigned turn = 0; // for LaneFor
};

RestoreLanes::RestoreLanes(base::WorkerPool& workers, const std::vector<platform::FileId>& keep,
                           const TargetFolders& folders, Failed failed, Noted noted)
    : keep_(keep), folders_(folders), failed_(std::move(failed)), noted_(std::move(noted)) {
    auto restore = [this](LaneJob& job, base::NoWorkerState&) { RestoreAll(job, keep_, folders_); };
    auto deliver = [this](LaneJob& job) {
        for (const LaneFile& file : job.files)
            Delivered(file.path, file.restored, file.failure, file.note);
        if (lanes_->spare.size() < kSpareBuffers && job.bytes.capacity() <= kBytesPerJob) {
            job.bytes.clear();
            lanes_->spare.push_back(std::move(job.bytes));
        }
    };
    lanes_.reset(new Lanes{{workers, restore, nullptr, [](const LaneJob& job) { return job.lane; }},
                           deliver,
                           {},
                           {},
                           0});
}

RestoreLanes::~RestoreLanes() = default;

bool RestoreLanes::Touches(const std::string& path) const {
    if (in_flight_.empty())
        return false;
    std::string folded;
    const std::string_view key = platform::PathKey(path, folded);
    for (size_t end = key.find(platform::kPathSeparator); end != std::string_view::npos;
         end = key.find(platform::kPathSeparator, end + 1)) {
        if (in_flight_.find(key.substr(0, end)) != in_flight_.end())
            return true;
    }
    return in_flight_.find(key) != in_flight_.end();
}

void RestoreLanes::Restore(const std::string& path,
                           std::shared_ptr<const platform::OpenFolder> folder,
                           const std::string& name, const unsigned char* bytes, size_t count) {
    LaneJob& gathering = lanes_->gathering;
    const size_t cost = std::max(kFileFloor, count);
    if (!gathering.files.empty() &&
        (gathering.folder != folder || gathering.files.size() >= kFilesPerJob ||
         gathering.cost + cost > kBytesPerJob))
        HandOver();
    if (gathering.files.empty()) {
        gathering.lane = LaneFor(*folder, name, lanes_->turn);
        gathering.folder = std::move(folder);
        if (!lanes_->spare.empty()) {
            gathering.bytes = std::move(lanes_->spare.back());
            lanes_->spare.pop_back();
        }
    }
    LaneFile file;
    file.path = path;
    file.name = name;
    file.bytes_at = gathering.bytes.size();
    file.count = count;
    gathering.bytes.insert(gathering.bytes.end(), bytes, bytes + count);
    gathering.files.push_back(std::move(file));
    gathering.cost += cost;
    in_flight_.insert(platform::PathKey(path));
}

void RestoreLanes::HandOver() {
    LaneJob job = std::move(lanes_->gathering);
    lanes_->gathering = LaneJob();
    if (job.files.empty())
        return;
    const size_t cost = job.cost;
    lanes_->pipeline.Submit(std::move(job), cost, lanes_->deliver);
}

void RestoreLanes::Drain() {
    HandOver();
    lanes_->pipeline.Finish(lanes_->deliver);
}

void RestoreLanes::Delivered(const std::string& path, bool restored, const RestoreFailure& failure,
                             const char* note) {
    std::string folded;
    const auto found = in_flight_.find(platform::PathKey(path, folded));
    if (found != in_flight_.end())
        in_flight_.erase(found);
    if (!restored)
        failed_(path, failure);
    else if (note)
        noted_(path, note);
}

} // namespace ekzip::unpacking
