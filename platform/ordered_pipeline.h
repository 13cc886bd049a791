// Jobs done side by side on worker threads and handed back on the calling
// thread in the order they were submitted, so that whatever is written from
// them comes out as a serial run would write it. Work in flight is capped
// by bytes, not by jobs: one large job does not let many small ones pile up
// behind it, nor the reverse. A job whose work gives back part of its
// memory (the input it no longer needs) counts only what it still holds
// while it waits for its turn.
#pragma once

#include "platform/thread_start.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace ekzip::platform {

// Nothing kept per worker.
struct NoWorkerState {};

// Each worker, and the calling thread when there are none, owns one State,
// made when it starts and handed to every job it does: a compressor, a
// buffer. (Thread-local objects with destructors are not safe in a DLL
// built with every toolchain, so workers keep their own.)
template <class Job, class State = NoWorkerState> class OrderedPipeline {
public:
    using Work = std::function<void(Job&, State&)>;
    using Deliver = std::function<void(Job&)>;
    // The bytes a job still holds once its work is done.
    using HeldAfterWork = std::function<size_t(const Job&)>;

    // threads of 1 or less does every job on the calling thread at Submit.
    // When the system starts fewer workers than asked, the pipeline runs
    // with those it has; with none, as with one thread.
    // A job may pass max_bytes_in_flight on its own; it then runs alone.
    // Without held_after_work a job counts its bytes until it is delivered.
    OrderedPipeline(unsigned threads, size_t max_bytes_in_flight, Work work,
                    HeldAfterWork held_after_work = nullptr)
        : work_(std::move(work)), held_after_work_(std::move(held_after_work)),
          max_bytes_(max_bytes_in_flight) {
        if (threads <= 1)
            return;
        try {
            workers_.reserve(threads);
        } catch (const std::bad_alloc&) {
            return;
        }
        for (unsigned i = 0; i < threads; ++i) {
            // A thread that cannot start must not unwind the constructor:
            // the workers already running would be destroyed joinable.
            try {
                workers_.push_back(StartThread([this] { RunWorker(); }));
            } catch (const std::system_error&) {
                break;
            } catch (const std::bad_alloc&) {
                break;
            }
        }
    }

    // Workers started, 0 when every job runs on the calling thread.
    size_t WorkerCount() const { return workers_.size(); }

    // Stops the workers; jobs not yet delivered are dropped unseen.
    ~OrderedPipeline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // Queues job, first delivering finished jobs in order and waiting for
    // the oldest while the new one would pass the cap. A job whose work
    // threw is delivered by rethrowing its exception here instead.
    void Submit(Job job, size_t bytes, const Deliver& deliver) {
        if (workers_.empty()) {
            work_(job, inline_state_);
            deliver(job);
            return;
        }
        Enqueue(std::move(job), bytes, false, deliver);
        work_ready_.notify_one();
    }

    // Queues a job that needs no work, to be delivered in its turn.
    void SubmitDone(Job job, size_t bytes, const Deliver& deliver) {
        if (workers_.empty()) {
            deliver(job);
            return;
        }
        Enqueue(std::move(job), bytes, true, deliver);
    }

    // Delivers what is finished and waits, as Submit would, until a job of
    // bytes fits beside those in flight: the caller may then take the
    // memory of the job it is about to submit.
    void MakeRoom(size_t bytes, const Deliver& deliver) {
        if (!workers_.empty())
            DeliverFinished(deliver, bytes);
    }

    // Waits for every queued job and delivers them all in order.
    void Finish(const Deliver& deliver) { DeliverFinished(deliver, SIZE_MAX); }

private:
    struct Slot {
        Job job;
        size_t bytes = 0;
        bool started = false; // a worker took it, or it needed no work
        bool done = false;
        std::exception_ptr error;
    };

    void Enqueue(Job job, size_t bytes, bool done, const Deliver& deliver) {
        DeliverFinished(deliver, bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        Slot slot;
        slot.job = std::move(job);
        slot.bytes = bytes;
        slot.started = done;
        slot.done = done;
        slots_.push_back(std::move(slot));
        bytes_in_flight_ += bytes;
    }

    // Delivers the finished jobs at the front; while room_for more bytes
    // would not fit beside those in flight, waits for the oldest to finish
    // or for any job to give back memory. SIZE_MAX waits for all.
    void DeliverFinished(const Deliver& deliver, size_t room_for) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto must_wait = [&] {
            return room_for == SIZE_MAX || bytes_in_flight_ + room_for > max_bytes_;
        };
        for (;;) {
            if (slots_.empty())
                return;
            if (!slots_.front().done) {
                if (!must_wait())
                    return;
                job_done_.wait(lock, [&] { return slots_.front().done || !must_wait(); });
                continue;
            }
            Slot slot = std::move(slots_.front());
            slots_.pop_front();
            ++popped_;
            if (next_start_ < popped_)
                next_start_ = popped_; // a job that needed no work left before any worker saw it
            bytes_in_flight_ -= slot.bytes;
            lock.unlock();
            if (slot.error)
                std::rethrow_exception(slot.error);
            deliver(slot.job);
            lock.lock();
        }
    }

    void RunWorker() {
        State state;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Slot* next = nullptr;
            work_ready_.wait(lock, [&] {
                next = FirstWaiting();
                return stopping_ || next != nullptr;
            });
            if (stopping_)
                return;
            next->started = true;
            ++next_start_;
            size_t held = next->bytes;
            lock.unlock();
            // A deque keeps its elements in place while others come and go
            // at its ends, and this one leaves only once it is done.
            try {
                work_(next->job, state);
                if (held_after_work_)
                    held = held_after_work_(next->job);
            } catch (...) {
                next->error = std::current_exception();
            }
            lock.lock();
            bytes_in_flight_ = bytes_in_flight_ - next->bytes + held;
            next->bytes = held;
            next->done = true;
            job_done_.notify_all();
        }
    }

    // Jobs start in the order they came, so the first one waiting sits
    // right after those started and not yet delivered (skipping any that
    // needed no work).
    Slot* FirstWaiting() {
        size_t index = static_cast<size_t>(next_start_ - popped_);
        while (index < slots_.size() && slots_[index].started) {
            ++next_start_;
            ++index;
        }
        return index < slots_.size() ? &slots_[index] : nullptr;
    }

    Work work_;
    HeldAfterWork held_after_work_;
    State inline_state_;
    const size_t max_bytes_;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable job_done_;
    std::deque<Slot> slots_;
    size_t bytes_in_flight_ = 0;
    uint64_t popped_ = 0;     // jobs delivered and gone from the front
    uint64_t next_start_ = 0; // sequence number of the next job to start
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace ekzip::platform
