#include "base/worker_pool.h"

#include "platform/thread_start.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace ekzip::base {

WorkerPool::WorkerPool(unsigned threads, size_t max_bytes_in_flight)
    : max_bytes_(max_bytes_in_flight) {
    if (threads <= 1)
        return;
    try {
        workers_.reserve(threads - 1);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (unsigned i = 0; i + 1 < threads; ++i) {
        // A thread that cannot start must not unwind the constructor: the
        // workers already running would be destroyed joinable.
        try {
            workers_.push_back(platform::StartThread([this, i] { RunWorker(i); }));
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void WorkerPool::Join(Stage& stage) {
    std::lock_guard<std::mutex> lock(mutex_);
    stages_.push_back(&stage);
}

void WorkerPool::Leave(Stage& stage) {
    std::unique_lock<std::mutex> lock(mutex_);
    stages_.erase(std::remove(stages_.begin(), stages_.end(), &stage), stages_.end());
    job_done_.wait(lock, [&] { return !stage.busy(stage.owner); });
}

bool WorkerPool::RunOneOnCallingThread(std::unique_lock<std::mutex>& lock) {
    for (Stage* stage : stages_)
        if (stage->run_next(stage->owner, lock, workers_.size()))
            return true;
    return false;
}

void WorkerPool::RunWorker(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // The list may change while a job runs unlocked: it is walked again
        // from the start after each one.
        bool ran = false;
        for (Stage* stage : stages_) {
            if (stage->run_next(stage->owner, lock, index)) {
                ran = true;
                break;
            }
        }
        if (!ran)
            work_ready_.wait(lock);
    }
}

} // namespace ekzip::base
