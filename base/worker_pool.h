// The worker threads of one run, shared by every stage of it (inflating
// payloads, writing files), so that a run asked for N threads has N in all,
// the calling thread counted, and one cap on the bytes that all its stages
// hold in flight.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace ekzip::base {

class WorkerPool {
public:
    // What a stage offers the workers. Called with the pool's lock held. Two
    // plain calls rather than a class with virtual members: such a class's
    // type record would leave a Windows build among the library's exports.
    struct Stage {
        void* owner = nullptr;
        // Starts the owner's next job, if one may start, on worker number
        // worker: runs it with lock released, takes lock again and returns
        // true; false when none may start now.
        bool (*run_next)(void* owner, std::unique_lock<std::mutex>& lock, size_t worker) = nullptr;
        // Whether a worker runs a job of the owner now.
        bool (*busy)(const void* owner) = nullptr;
    };

    // Starts threads - 1 workers, none for 1 or less: the calling thread is
    // one of the threads. When the system starts fewer, the pool runs with
    // those it has. A stage may pass max_bytes_in_flight with one job alone.
    WorkerPool(unsigned threads, size_t max_bytes_in_flight);
    // Stops the workers; every stage must have left.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    size_t WorkerCount() const { return workers_.size(); }

    // The stages' shared state, under mutex(): workers wait on work_ready()
    // for a job, the calling thread on job_done() for a result or for room
    // when it finds no job to do meanwhile.
    std::mutex& mutex() { return mutex_; }
    std::condition_variable& work_ready() { return work_ready_; }
    std::condition_variable& job_done() { return job_done_; }
    size_t& bytes_in_flight() { return bytes_in_flight_; }
    size_t max_bytes_in_flight() const { return max_bytes_; }

    // A stage joins before it submits work and leaves, under no lock,
    // before it goes; Leave waits until no worker runs a job of it. Stages
    // that joined first are served first: a run joins its last stage first,
    // so that what is made is written out before more is made.
    void Join(Stage& stage);
    void Leave(Stage& stage);

    // On the calling thread, which would otherwise wait: runs one job that
    // may start, as worker number WorkerCount(), and returns true; false
    // when none may. lock holds mutex().
    bool RunOneOnCallingThread(std::unique_lock<std::mutex>& lock);

private:
    void RunWorker(size_t index);

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable job_done_;
    std::vector<Stage*> stages_;
    size_t bytes_in_flight_ = 0;
    const size_t max_bytes_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace ekzip::base
