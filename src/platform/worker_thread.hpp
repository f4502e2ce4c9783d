// WorkerThread: one background thread that runs one job at a time, so that the next
// rows of an image are read while the current ones are converted. `start` hands a job
// over and `wait` blocks until it has run. On a host with one core, when no thread
// can be had, or with a standard library built without threads, `start` runs the job
// at once and `wait` returns at once: the results are the same either way, only the
// overlap is lost. The thread has the interrupting signals blocked for its whole life
// (interrupt_cleanup.hpp).
#pragma once

#include <functional>

// libstdc++ built without a thread layer (mingw-w64's win32 model) has no std::thread.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define ZEM_WORKER_THREADS 0
#else
#define ZEM_WORKER_THREADS 1
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace zem {

// Whether each kind of job runs on a thread of its own (on a host with two cores or
// more). Measured on the 2-core development host, medians of 21 to 25 runs at
// 4096 x 4096: writing the archive behind the work, each megabyte's writeback started
// as it is written, gains (indexed 8-bit 35 -> 28 ms, *BPP 32 110 -> 87 ms); reading
// the next rows while the current ones are converted gains a little (*BPP 32 97 -> 91
// ms, halftone 42 -> 41 ms). Scanning the next row of cells ahead loses (its hand-over
// per row of cells costs more than the overlap saves: indexed 8-bit 33 -> 39 ms), as
// does sharing the dither of each chunk of rows between the two threads (halftone 40
// -> 42 ms), so the scan runs in place; its threaded path stays tested.
inline constexpr bool kOverlapWrites = true;
inline constexpr bool kOverlapReads = true;
inline constexpr bool kOverlapScans = false;

class WorkerThread {
public:
    // With `overlap` false every job runs in place.
    explicit WorkerThread(bool overlap);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `job` on the worker; the previous job must have been waited for. A job must
    // not throw: it reports failure through what it captures.
    void start(std::function<void()> job);
    // Returns once the started job, if any, has run.
    void wait();
    // Whether jobs run on a thread of their own.
    bool overlaps() const;

private:
#if ZEM_WORKER_THREADS
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
#endif
};

}  // namespace zem
