/*
 * Restores files through a pipeline of jobs, so that a caller need not wait for each one to reach
 * the disk. Write copies the content into a job and enters the path's key in in_flight_; the job's
 * result later comes back through Delivered, which takes the key out and reports a failure or a
 * note. Touches reads the same set to tell whether a path is still pending, and Drain finishes
 * what was submitted.
 */
#include "engine/file_writers.h"

#include "platform/ordered_pipeline.h"

#include <algorithm>

namespace ekzip::engine {

namespace {

// Files and their bytes in flight at most; a small file counts as a block.
constexpr size_t kBytesInFlight = 16u << 20;
constexpr size_t kFileFloor = 4096;

// In an unnamed namespace, so that the pipeline's types stay the library's
// own and are not exported.
struct WriteJob {
    std::string path;
    std::shared_ptr<const platform::OpenFolder> folder;
    std::string name;
    std::vector<unsigned char> bytes;
    bool restored = false;
    RestoreFailure failure;
    const char* note = nullptr;
};

// The path as the system compares names: two spellings of one file are one.
std::string PathKey(std::string path) {
    if (!platform::kCaseSensitivePaths)
        platform::FoldToUpper(path);
    return path;
}

} // namespace

struct FileWriters::Workers {
    platform::OrderedPipeline<WriteJob> pipeline;
    std::function<void(WriteJob&)> deliver;
};

FileWriters::FileWriters(unsigned threads, const std::vector<platform::FileId>& keep, Failed failed,
                         Noted noted)
    : keep_(keep), failed_(std::move(failed)), noted_(std::move(noted)) {
    auto write = [this](WriteJob& job, platform::NoWorkerState&) {
        RestoredFile file;
        // The chain stops at the first step that fails, so Commit is reached only after the whole
        // content was written.
        job.restored = file.Begin(std::move(job.folder), job.name, keep_) &&
                       file.Write(job.bytes.data(), job.bytes.size()) && file.Commit();
        job.failure = file.failure();
        job.note = file.note();
        // Assigning an empty vector frees the storage, which clear() would keep for as long as the
        // job exists.
        job.bytes = std::vector<unsigned char>();
    };
    workers_.reset(new Workers{{threads, kBytesInFlight, write}, [this](WriteJob& job) {
                                   Delivered(job.path, job.restored, job.failure, job.note);
                               }});
}

FileWriters::~FileWriters() = default;

bool FileWriters::Touches(const std::string& path) const {
    if (in_flight_.empty())
        return false;
    const std::string key = PathKey(path);
    // Tests each leading folder, then the whole key: for a/b/c that is a, a/b and a/b/c. A pending
    // file named a thus counts as touched.
    for (size_t end = key.find(platform::kPathSeparator); end != std::string::npos;
         end = key.find(platform::kPathSeparator, end + 1)) {
        if (in_flight_.count(key.substr(0, end)) != 0)
            return true;
    }
    return in_flight_.count(key) != 0;
}

void FileWriters::Write(const std::string& path, std::shared_ptr<const platform::OpenFolder> folder,
                        const std::string& name, const unsigned char* bytes, size_t count) {
    WriteJob job;
    job.path = path;
    job.folder = std::move(folder);
    job.name = name;
    job.bytes.assign(bytes, bytes + count);
    // Entered before Submit, which receives deliver: a delivery during that call must find the key
    // to erase.
    in_flight_.insert(PathKey(path));
    // A 10-byte file is charged 4096 bytes, so 4096 such files use up the 16 MiB.
    workers_->pipeline.Submit(std::move(job), std::max(kFileFloor, count), workers_->deliver);
}

void FileWriters::Drain() {
    workers_->pipeline.Finish(workers_->deliver);
}

void FileWriters::Delivered(const std::string& path, bool restored, const RestoreFailure& failure,
                            const char* note) {
    in_flight_.erase(PathKey(path));
    if (!restored)
        failed_(path, failure);
    else if (note)
        noted_(path, note);
}

} // namespace ekzip::engine
