// Jobs done side by side on worker threads and handed back on the calling
// thread in the order they were submitted, so that whatever is written from
// them comes out as a serial run would write it. Work in flight is capped
// by bytes, not by jobs: one large job does not let many small ones pile up
// behind it, nor the reverse. A job whose work gives back part of its
// memory (the input it no longer needs) counts only what it still holds
// while it waits for its turn. Jobs of one lane (the files of one folder)
// run one at a time, so that they do not wait on each other's locks.
#pragma once

#include "base/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace ekzip::base {

// Nothing kept per worker.
struct NoWorkerState {};

// Each worker, and the calling thread, owns one State, made when it first
// takes a job and handed to every job it does: a compressor, a buffer. (Thread-local objects with
// destructors are not safe in a DLL built with every toolchain, so workers keep their own.)
template <class Job, class State = NoWorkerState> class OrderedPipeline {
public:
    using Work = std::function<void(Job&, State&)>;
    using Deliver = std::function<void(Job&)>;
    // The bytes a job still holds once its work is done.
    using FinishedJobBytes = std::function<size_t(const Job&)>;
    // The lane of a job: jobs of one lane other than kNoLane never run at
    // the same time.
    using Lane = std::function<uintptr_t(const Job&)>;
    static constexpr uintptr_t kNoLane = 0;

    // threads in all, the calling thread counted: 1 or less does every job
    // on the calling thread at Submit. When the system starts fewer workers
    // than asked, the pipeline runs with those it has; with none, as with
    // one thread. A job may pass max_bytes_in_flight on its own; it then
    // runs alone. Without finished_job_bytes a job counts its bytes until it
    // is delivered.
    OrderedPipeline(unsigned threads, size_t max_bytes_in_flight, Work work,
                    FinishedJobBytes finished_job_bytes = nullptr)
        : own_pool_(std::make_unique<WorkerPool>(threads, max_bytes_in_flight)), pool_(*own_pool_),
          work_(std::move(work)), finished_job_bytes_(std::move(finished_job_bytes)) {
        JoinPool();
    }

    // The same on the workers of pool, beside the run's other stages, within
    // the pool's cap on bytes.
    OrderedPipeline(WorkerPool& pool, Work work, FinishedJobBytes finished_job_bytes = nullptr,
                    Lane lane = nullptr)
        : pool_(pool), work_(std::move(work)), finished_job_bytes_(std::move(finished_job_bytes)),
          lane_(std::move(lane)) {
        JoinPool();
    }

    // Workers that may take its jobs, 0 when every job runs on the calling
    // thread.
    size_t WorkerCount() const { return pool_.WorkerCount(); }

    // Leaves the workers; jobs not yet delivered are dropped unseen.
    ~OrderedPipeline() {
        if (pool_.WorkerCount() == 0)
            return;
        pool_.Leave(stage_);
        std::lock_guard<std::mutex> lock(pool_.mutex());
        for (const Slot& slot : slots_)
            pool_.bytes_in_flight() -= slot.bytes;
    }

    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // Queues job, first delivering finished jobs in order and waiting for
    // the oldest while the new one would pass the cap. A job whose work
    // threw is delivered by rethrowing its exception here instead.
    void Submit(Job job, size_t bytes, const Deliver& deliver) {
        if (states_.empty()) {
            work_(job, inline_state_);
            deliver(job);
            return;
        }
        Enqueue(std::move(job), bytes, false, deliver);
        pool_.work_ready().notify_one();
    }

    // Queues a job that needs no work, to be delivered in its turn.
    void SubmitWithoutWork(Job job, size_t bytes, const Deliver& deliver) {
        if (states_.empty()) {
            deliver(job);
            return;
        }
        Enqueue(std::move(job), bytes, true, deliver);
    }

    // Delivers what is finished and waits, as Submit would, until a job of
    // bytes fits beside those in flight: the caller may then take the
    // memory of the job it is about to submit.
    void MakeRoom(size_t bytes, const Deliver& deliver) {
        if (!states_.empty())
            DeliverFinished(deliver, bytes);
    }

    // Waits for every queued job and delivers them all in order.
    void Finish(const Deliver& deliver) { DeliverFinished(deliver, SIZE_MAX); }

private:
    struct Slot {
        Job job;
        size_t bytes = 0;
        uintptr_t lane = kNoLane;
        bool started = false; // a worker took it, or it needed no work
        bool done = false;
        std::exception_ptr error;
    };
    // How far past the first job waiting a worker looks for one whose lane
    // is free.
    static constexpr size_t kLookAhead = 64;

    // What the pool's workers call, a member rather than a base, so that a
    // class derived from the pipeline is made and unmade while they run.
    static WorkerPool::Stage StageOf(OrderedPipeline& pipeline) {
        WorkerPool::Stage stage;
        stage.owner = &pipeline;
        stage.run_next = [](void* owner, std::unique_lock<std::mutex>& lock, size_t worker) {
            return static_cast<OrderedPipeline*>(owner)->RunNext(lock, worker);
        };
        stage.busy = [](const void* owner) {
            return static_cast<const OrderedPipeline*>(owner)->running_ != 0;
        };
        return stage;
    }

    // Without workers every job runs at Submit, and no state is kept for
    // them.
    void JoinPool() {
        if (pool_.WorkerCount() == 0)
            return;
        // One for each worker and one for the calling thread; a worker
        // never allocates under the lock.
        states_.resize(pool_.WorkerCount() + 1);
        busy_lanes_.reserve(pool_.WorkerCount() + 1);
        pool_.Join(stage_);
    }

    void Enqueue(Job job, size_t bytes, bool done, const Deliver& deliver) {
        DeliverFinished(deliver, bytes);
        const uintptr_t lane = lane_ && !done ? lane_(job) : kNoLane;
        std::lock_guard<std::mutex> lock(pool_.mutex());
        Slot slot;
        slot.job = std::move(job);
        slot.bytes = bytes;
        slot.lane = lane;
        slot.started = done;
        slot.done = done;
        slots_.push_back(std::move(slot));
        pool_.bytes_in_flight() += bytes;
    }

    // Delivers the finished jobs at the front; while room_for more bytes
    // would not fit beside those in flight, waits for the oldest to finish
    // or for any job to give back memory. SIZE_MAX waits for all.
    void DeliverFinished(const Deliver& deliver, size_t room_for) {
        std::unique_lock<std::mutex> lock(pool_.mutex());
        auto must_wait = [&] {
            return room_for == SIZE_MAX ||
                   pool_.bytes_in_flight() + room_for > pool_.max_bytes_in_flight();
        };
        for (;;) {
            if (slots_.empty())
                return;
            if (!slots_.front().done) {
                if (!must_wait())
                    return;
                // Rather than wait, the calling thread is one more worker;
                // it looks again whenever any job ends.
                if (!pool_.RunOneOnCallingThread(lock))
                    pool_.job_done().wait(lock);
                continue;
            }
            Slot slot = std::move(slots_.front());
            slots_.pop_front();
            ++jobs_delivered_;
            // A job that needed no work may leave before any worker saw it.
            if (first_unstarted_ < jobs_delivered_)
                first_unstarted_ = jobs_delivered_;
            pool_.bytes_in_flight() -= slot.bytes;
            lock.unlock();
            if (slot.error)
                std::rethrow_exception(slot.error);
            deliver(slot.job);
            lock.lock();
        }
    }

    bool RunNext(std::unique_lock<std::mutex>& lock, size_t worker) {
        Slot* next = NextToStart();
        if (!next)
            return false;
        next->started = true;
        if (next->lane != kNoLane)
            busy_lanes_.push_back(next->lane);
        ++running_;
        size_t held = next->bytes;
        lock.unlock();
        // A deque keeps its elements in place while others come and go at
        // its ends, and this one leaves only once it is done.
        try {
            std::unique_ptr<State>& state = states_[worker];
            if (!state)
                state = std::make_unique<State>();
            work_(next->job, *state);
            if (finished_job_bytes_)
                held = finished_job_bytes_(next->job);
        } catch (...) {
            next->error = std::current_exception();
        }
        lock.lock();
        pool_.bytes_in_flight() = pool_.bytes_in_flight() - next->bytes + held;
        next->bytes = held;
        next->done = true;
        if (next->lane != kNoLane)
            busy_lanes_.erase(std::find(busy_lanes_.begin(), busy_lanes_.end(), next->lane));
        --running_;
        pool_.job_done().notify_all();
        return true;
    }

    // Jobs start in the order they came, but for those whose lane is busy:
    // the first one waiting sits right after those started and not yet
    // delivered (skipping any that needed no work), and a few after it are
    // looked at when its lane is busy.
    Slot* NextToStart() {
        size_t index = static_cast<size_t>(first_unstarted_ - jobs_delivered_);
        while (index < slots_.size() && slots_[index].started) {
            ++first_unstarted_;
            ++index;
        }
        const size_t end = std::min(slots_.size(), index + kLookAhead);
        for (; index < end; ++index) {
            Slot& slot = slots_[index];
            if (!slot.started && (slot.lane == kNoLane || !LaneBusy(slot.lane)))
                return &slot;
        }
        return nullptr;
    }

    bool LaneBusy(uintptr_t lane) const {
        return std::find(busy_lanes_.begin(), busy_lanes_.end(), lane) != busy_lanes_.end();
    }

    std::unique_ptr<WorkerPool> own_pool_; // when the pipeline has workers of its own
    WorkerPool& pool_;
    Work work_;
    FinishedJobBytes finished_job_bytes_;
    Lane lane_;
    State inline_state_;
    // One per worker of the pool and one for the calling thread when it
    // helps them, each made by its thread; none without workers.
    std::vector<std::unique_ptr<State>> states_;
    // Under the pool's lock:
    std::deque<Slot> slots_;
    std::vector<uintptr_t> busy_lanes_;
    size_t running_ = 0;
    uint64_t jobs_delivered_ = 0;  // jobs delivered and gone from the front
    uint64_t first_unstarted_ = 0; // sequence number of the first job that may not have started
    WorkerPool::Stage stage_ = StageOf(*this);
};

} // namespace ekzip::base
