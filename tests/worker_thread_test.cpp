// The read-ahead worker: every job runs exactly once, in the order started, and its
// effects are visible after wait, whether or not it ran on a thread of its own.
#include "platform/worker_thread.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zem {
namespace {

TEST(WorkerThread, JobsRunOnceInOrderAndAreSeenAfterWait) {
    WorkerThread worker(true);
    std::vector<int> done;
    for (int job = 0; job < 200; ++job) {
        worker.start([&done, job] { done.push_back(job); });
        // Work on this thread while the job runs, touching nothing it uses.
        volatile int local = 0;
        for (int k = 0; k < 100; ++k) {
            local = local + k;
        }
        worker.wait();
        ASSERT_EQ(done.size(), static_cast<std::size_t>(job + 1));
        EXPECT_EQ(done.back(), job);
    }
}

TEST(WorkerThread, WaitWithoutAJobAndDestructionWhileIdleReturn) {
    WorkerThread worker(true);
    worker.wait();
    worker.wait();
    int runs = 0;
    worker.start([&runs] { ++runs; });
    worker.wait();
    EXPECT_EQ(runs, 1);
}

TEST(WorkerThread, JobsRunInPlaceWithoutOverlap) {
    WorkerThread worker(false);
    EXPECT_FALSE(worker.overlaps());
    int runs = 0;
    worker.start([&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
    worker.wait();
    EXPECT_EQ(runs, 1);
}

TEST(WorkerThread, DestructionWaitsForTheStartedJob) {
    int runs = 0;
    {
        WorkerThread worker(true);
        worker.start([&runs] { ++runs; });
        worker.wait();
        worker.start([&runs] { ++runs; });  // not waited for
    }
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace zem
