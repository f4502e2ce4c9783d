// The read-ahead worker: every job runs exactly once, in the order started, and its
// effects are visible after wait, whether or not it ran on a thread of its own; its
// thread leaves the interrupting signals to the thread that made it.
#include "platform/worker_thread.hpp"

#include <gtest/gtest.h>
#include <signal.h>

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

// Blocked in the calling thread: one per interrupting signal.
std::vector<bool> interruptsBlocked() {
    sigset_t mask;
    sigemptyset(&mask);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return {sigismember(&mask, SIGINT) == 1, sigismember(&mask, SIGTERM) == 1, sigismember(&mask, SIGHUP) == 1};
}

TEST(WorkerThread, ItsThreadHasTheInterruptingSignalsBlockedAndItsMakerKeepsItsMask) {
    const std::vector<bool> none = {false, false, false};
    ASSERT_EQ(interruptsBlocked(), none) << "the test starts with them unblocked";
    WorkerThread worker(true);
    if (!worker.overlaps()) {
        GTEST_SKIP() << "no thread of its own on this host";
    }
    std::vector<bool> onWorker;
    worker.start([&onWorker] { onWorker = interruptsBlocked(); });
    worker.wait();
    EXPECT_EQ(onWorker, std::vector<bool>({true, true, true}));
    EXPECT_EQ(interruptsBlocked(), none);
}

}  // namespace
}  // namespace zem
