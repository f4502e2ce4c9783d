/*
 * Passes jobs to a background thread through a single slot guarded by one mutex and one condition
 * variable. start fills job_ and raises busy_; loop runs the job and lowers busy_, which releases
 * wait. Without a joinable thread, start calls the job directly and busy_ stays false.
 */
#include "platform/worker_thread.hpp"

#include <system_error>
#include <utility>

#include "platform/interrupt_cleanup.hpp"

namespace zem {

#if ZEM_WORKER_THREADS

bool WorkerThread::overlaps() const {
    return thread_.joinable();
}

WorkerThread::WorkerThread(bool overlap) {
    // A count of 0, meaning unknown, also keeps jobs in place.
    if (!overlap || std::thread::hardware_concurrency() < 2) {
        return;
    }
    try {
        // The worker never takes an interrupting signal: they are the main thread's.
        const NewThreadsWithoutInterrupts noInterrupts;
        thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
        // No thread: jobs run where they are started.
    }
}

WorkerThread::~WorkerThread() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WorkerThread::start(std::function<void()> job) {
    if (!thread_.joinable()) {
        job();
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

void WorkerThread::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

void WorkerThread::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        // Tested before stopping_, so a job still pending at destruction runs before the thread
        // exits.
        if (busy_) {
            std::function<void()> job = std::move(job_);
            // The job runs unlocked while busy_ stays true, so wait keeps blocking until it
            // returns.
            lock.unlock();
            job();
            lock.lock();
            busy_ = false;
            changed_.notify_all();
            continue;
        }
        return;  // stopping with nothing left to run
    }
}

#else

WorkerThread::WorkerThread(bool) {}
WorkerThread::~WorkerThread() = default;

void WorkerThread::start(std::function<void()> job) {
    job();
}

// start returns only after running the job, so nothing is left pending.
void WorkerThread::wait() {}

bool WorkerThread::overlaps() const {
    return false;
}

#endif

}  // namespace zem
