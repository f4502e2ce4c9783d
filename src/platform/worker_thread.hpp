// WorkerThread: one background thread that runs one job at a time, so that the next
// rows of an image are read while the current ones are converted. `start` hands a job
// over and `wait` blocks until it has run. On a host with one core, or when no thread
// can be had, `start` runs the job at once and `wait` returns at once: the results are
// the same either way, only the overlap is lost.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zem {

class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `job` on the worker; the previous job must have been waited for. A job must
    // not throw: it reports failure through what it captures.
    void start(std::function<void()> job);
    // Returns once the started job, if any, has run.
    void wait();
    // Whether jobs run on a thread of their own.
    bool overlaps() const { return thread_.joinable(); }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zem
