// Jobs done side by side and handed back in order, within a cap on bytes.
#include "base/ordered_pipeline.h"

#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ekzip::base::OrderedPipeline;
using ekzip::base::WorkerPool;

struct Job {
    int index = 0;
    size_t bytes = 0;
    int result = 0;
};

// Later jobs finish first (they sleep less), so order can only come from
// the pipeline.
void SlowerWhenEarlier(Job& job, ekzip::base::NoWorkerState&) {
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (job.index % 7)));
    job.result = job.index * 3;
}

TEST(OrderedPipeline, DeliversInSubmitOrderForAnyThreadCount) {
    for (unsigned threads : {1u, 2u, 7u, 16u}) {
        OrderedPipeline<Job> pipeline(threads, 1000, SlowerWhenEarlier);
        std::vector<int> delivered;
        auto deliver = [&](Job& job) {
            EXPECT_EQ(job.result, job.index * 3);
            delivered.push_back(job.index);
        };
        for (int i = 0; i < 60; ++i)
            pipeline.Submit(Job{i, 10}, 10, deliver);
        pipeline.Finish(deliver);
        std::vector<int> expected(60);
        for (int i = 0; i < 60; ++i)
            expected[i] = i;
        EXPECT_EQ(delivered, expected) << threads << " threads";
    }
}

// A worker the system refuses leaves the pipeline with those started before
// it, the calling thread alone when it was the first; every job is still
// done and delivered in order.
TEST(OrderedPipeline, RunsWithTheWorkersThatStartedWhenOneCannotStart) {
    struct Case {
        unsigned failing_start;
        size_t workers;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{5, 4}}) {
        ekzip::testing::ThreadStartFailure refused(c.failing_start);
        OrderedPipeline<Job> pipeline(8, 1000, SlowerWhenEarlier);
        EXPECT_EQ(pipeline.WorkerCount(), c.workers) << "start " << c.failing_start;
        std::vector<int> delivered;
        auto deliver = [&](Job& job) {
            EXPECT_EQ(job.result, job.index * 3);
            delivered.push_back(job.index);
        };
        for (int i = 0; i < 30; ++i)
            pipeline.Submit(Job{i, 10}, 10, deliver);
        pipeline.Finish(deliver);
        ASSERT_EQ(delivered.size(), 30u) << "start " << c.failing_start;
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(delivered[i], i);
    }
}

TEST(OrderedPipeline, BytesInFlightStayWithinTheCapAndALargerJobRunsAlone) {
    std::atomic<size_t> in_flight{0};
    std::atomic<size_t> most{0};
    std::atomic<size_t> beside_large{SIZE_MAX};
    auto work = [&](Job& job, ekzip::base::NoWorkerState&) {
        size_t now = in_flight += job.bytes;
        if (job.bytes > 100)
            beside_large = now - job.bytes;
        else
            for (size_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);)
                ;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    };
    OrderedPipeline<Job> pipeline(8, 100, work);
    auto deliver = [&](Job& job) { in_flight -= job.bytes; };
    const size_t sizes[] = {30, 30, 30, 250, 5, 5, 5, 5, 60, 60, 1, 99, 40, 40};
    int index = 0;
    for (size_t size : sizes) {
        pipeline.Submit(Job{index++, size}, size, deliver);
    }
    pipeline.Finish(deliver);
    EXPECT_LE(most.load(), 100u);
    EXPECT_EQ(beside_large.load(), 0u);
    EXPECT_EQ(in_flight.load(), 0u);
}

TEST(OrderedPipeline, AJobThatThrowsIsRethrownInItsTurn) {
    OrderedPipeline<Job> pipeline(4, 1000, [](Job& job, ekzip::base::NoWorkerState&) {
        if (job.index == 5)
            throw std::runtime_error("job 5 failed");
        job.result = 1;
    });
    std::vector<int> delivered;
    auto deliver = [&](Job& job) { delivered.push_back(job.index); };
    EXPECT_THROW(
        {
            for (int i = 0; i < 10; ++i)
                pipeline.Submit(Job{i, 1}, 1, deliver);
            pipeline.Finish(deliver);
        },
        std::runtime_error);
    EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3, 4}));
}

// A finished job that gives back most of its bytes leaves room for more
// work while an older one is still running: here the first job holds on
// until ten later ones are done, which the cap allows only if those count
// what they still hold. MakeRoom for the whole cap then delivers them all.
TEST(OrderedPipeline, FinishedJobsCountOnlyWhatTheyStillHold) {
    std::mutex mutex;
    std::condition_variable later_done;
    int finished_later = 0;
    int seen_by_first = -1;
    bool first_started = false;
    auto work = [&](Job& job, ekzip::base::NoWorkerState&) {
        std::unique_lock<std::mutex> lock(mutex);
        if (job.index == 0) {
            first_started = true;
            later_done.notify_all();
            later_done.wait_for(lock, std::chrono::seconds(5),
                                [&] { return finished_later >= 10; });
            seen_by_first = finished_later;
        } else {
            ++finished_later;
            later_done.notify_all();
        }
    };
    OrderedPipeline<Job> pipeline(4, 100, work, [](const Job&) { return size_t{1}; });
    std::vector<int> delivered;
    auto deliver = [&](Job& job) { delivered.push_back(job.index); };
    pipeline.Submit(Job{0, 40}, 40, deliver);
    {
        // On a worker, not on the calling thread, which does jobs while it
        // waits and would then wait for the later jobs it is to submit.
        std::unique_lock<std::mutex> lock(mutex);
        later_done.wait(lock, [&] { return first_started; });
    }
    for (int i = 1; i < 12; ++i)
        pipeline.Submit(Job{i, 40}, 40, deliver);
    pipeline.MakeRoom(100, deliver);
    EXPECT_GE(seen_by_first, 10);
    EXPECT_EQ(delivered.size(), 12u);
}

// A worker's state is its own: no two threads ever share one.
TEST(OrderedPipeline, EachWorkerKeepsItsOwnState) {
    struct State {
        std::thread::id owner;
        int jobs = 0;
    };
    std::atomic<int> shared{0};
    OrderedPipeline<Job, State> pipeline(6, 1000, [&](Job& job, State& state) {
        if (state.jobs++ == 0)
            state.owner = std::this_thread::get_id();
        else if (state.owner != std::this_thread::get_id())
            ++shared;
        job.result = state.jobs;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    int delivered = 0;
    auto deliver = [&](Job&) { ++delivered; };
    for (int i = 0; i < 200; ++i)
        pipeline.Submit(Job{i, 1}, 1, deliver);
    pipeline.Finish(deliver);
    EXPECT_EQ(delivered, 200);
    EXPECT_EQ(shared.load(), 0);
}

// Jobs of one lane never run side by side, whatever their order among the
// others; every job is still delivered in order.
TEST(OrderedPipeline, JobsOfOneLaneRunOneAtATime) {
    constexpr int kLanes = 3;
    std::atomic<int> running[kLanes + 1] = {};
    std::atomic<int> overlaps{0};
    WorkerPool pool(8, 1000);
    OrderedPipeline<Job> pipeline(
        pool,
        [&](Job& job, ekzip::base::NoWorkerState&) {
            const int lane = job.index % kLanes + 1;
            if (running[lane]++ != 0)
                ++overlaps;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            --running[lane];
            job.result = job.index * 3;
        },
        nullptr, [](const Job& job) { return uintptr_t(job.index % kLanes + 1); });
    std::vector<int> delivered;
    auto deliver = [&](Job& job) {
        EXPECT_EQ(job.result, job.index * 3);
        delivered.push_back(job.index);
    };
    for (int i = 0; i < 90; ++i)
        pipeline.Submit(Job{i, 10}, 10, deliver);
    pipeline.Finish(deliver);
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(delivered.size(), 90u);
    for (int i = 0; i < 90; ++i)
        EXPECT_EQ(delivered[i], i);
}

// Two stages on one pool, the second fed from the first's deliveries as a
// restore writes what it inflated: every job of both is done and delivered
// in order, and no more threads do the work than the pool was asked for,
// the calling thread among them.
TEST(OrderedPipeline, StagesOnOnePoolShareItsThreads) {
    for (unsigned threads : {2u, 5u}) {
        SCOPED_TRACE(threads);
        std::mutex mutex;
        std::set<std::thread::id> workers;
        auto note_thread = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            workers.insert(std::this_thread::get_id());
        };
        WorkerPool pool(threads, 100);
        std::vector<int> written;
        OrderedPipeline<Job> second(pool, [&](Job& job, ekzip::base::NoWorkerState&) {
            note_thread();
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (job.index % 3)));
            job.result = job.index + 1;
        });
        auto deliver_second = [&](Job& job) {
            EXPECT_EQ(job.result, job.index + 1);
            written.push_back(job.index);
        };
        std::vector<int> made;
        OrderedPipeline<Job> first(pool, [&](Job& job, ekzip::base::NoWorkerState&) {
            note_thread();
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (job.index % 4)));
            job.result = job.index * 3;
        });
        auto deliver_first = [&](Job& job) {
            EXPECT_EQ(job.result, job.index * 3);
            made.push_back(job.index);
            second.Submit(Job{job.index, 10}, 10, deliver_second);
        };
        for (int i = 0; i < 80; ++i)
            first.Submit(Job{i, 10}, 10, deliver_first);
        first.Finish(deliver_first);
        second.Finish(deliver_second);
        std::vector<int> expected(80);
        for (int i = 0; i < 80; ++i)
            expected[i] = i;
        EXPECT_EQ(made, expected);
        EXPECT_EQ(written, expected);
        EXPECT_LE(workers.size(), threads);
    }
}

} // namespace
