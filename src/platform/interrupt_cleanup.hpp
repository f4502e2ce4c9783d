// Temporary files that must not outlive an interrupted process.
//
// Every temporary output is registered here while it exists. On SIGINT, SIGTERM or
// SIGHUP the handler removes the registered files (async-signal-safe calls only) and
// raises the signal again with its default action, so the process ends with the
// signal's own status. The handler runs with all three signals blocked, and every
// thread a run starts has them blocked for its whole life (NewThreadsWithoutInterrupts),
// so the handler only ever runs on the main thread and a second signal waits for the
// first one's removals instead of ending the process half-way through them. SIGPIPE
// is ignored, so a write to a closed pipe fails like any other write and the run
// reports it. The host's calls live in posix/ and windows/interrupt_cleanup.cpp
// (there: a console control handler for Ctrl+C, Ctrl+Break and closing the console).
//
// The registry (with whether the outputs are settled and, for a repeating process, an
// interrupt kept between runs and the status an interrupted run ends with) is the one
// piece of process-wide state in zem: a signal handler can reach nothing else. It is a fixed table of
// lock-free atomic slots, so registering never allocates and the handler never waits.
#pragma once

#include <cstdint>
#include <string_view>

namespace zem {

// Temporary files that can be registered at once.
inline constexpr int kMaxTemporaryFiles = 16;

// Installs the handlers (a signal ignored when the process started, as under nohup,
// stays ignored) and ignores SIGPIPE. Called once by each program's main, before it
// starts any thread.
void installInterruptCleanup();

// Registers a temporary file for removal on interruption; a slot number, or -1 when
// the table is full or the path too long (the caller must then not create the file).
int registerTemporaryFile(std::string_view hostPath);

// Forgets a registered file (after it was renamed or removed). -1 is ignored.
void unregisterTemporaryFile(int slot);

// Settles the outputs of a process: made once the run's outcome is decided, it holds
// the interrupting signals back while the outputs are put in place or removed, so
// that the group of renames and removals completes as a whole. From then on the
// outputs are what the process's exit status says, and a signal that arrived
// meanwhile, or arrives later, is dropped: the process ends with its own status (0
// with the new outputs in place), never with a signal's status over new outputs.
class InterruptShield {
public:
    InterruptShield();
    ~InterruptShield();
    InterruptShield(const InterruptShield&) = delete;
    InterruptShield& operator=(const InterruptShield&) = delete;

private:
    alignas(8) unsigned char saved_[128];  // the previous signal mask (a sigset_t)
};

// A process that runs again and again (zem --watch) settles its outputs once per run.
// Between runs (its outputs settled) an interrupt is not dropped but kept:
// interruptRequested() then says so, and the watcher's wait ends. Each run starts with
// startRepeatedRun: from then on its outputs are unsettled again, so an interrupt during
// it removes its temporary files as in a single run, and then ends the process with
// `completedStatus`, the exit status of the last completed run (with the signal's own
// status when it is -1: no run completed yet). False, and no run may start, when an
// interrupt came since the last run settled.
bool startRepeatedRun(int completedStatus);
bool interruptRequested();

// Blocks the interrupting signals in the calling thread while it lives: a thread
// started meanwhile inherits them blocked and keeps them so, leaving the signals to
// the main thread. Every thread of a run is started under one.
class NewThreadsWithoutInterrupts {
public:
    NewThreadsWithoutInterrupts();
    ~NewThreadsWithoutInterrupts();
    NewThreadsWithoutInterrupts(const NewThreadsWithoutInterrupts&) = delete;
    NewThreadsWithoutInterrupts& operator=(const NewThreadsWithoutInterrupts&) = delete;

private:
    alignas(8) unsigned char saved_[128];  // the previous signal mask (a sigset_t)
};

// For the tests that interrupt a run at a chosen moment: when the environment variable
// ZEM_TEST_INTERRUPT names a moment ("write" or "commit", optionally followed by "*"
// and a count up to 9), the process sends itself SIGINT that many times (once without
// a count) the first time it reaches that moment, as a signal from outside would come
// to the whole process. Read by installInterruptCleanup; the Windows form has no such
// moments.
inline constexpr char kTestInterruptVariable[] = "ZEM_TEST_INTERRUPT";
enum class InterruptMoment : std::uint8_t {
    Write,   // a block of the archive is being written (behind the run, on its worker, when it has one)
    Commit,  // an output was just put in place: a completed run's archive, before its other outputs
};
void interruptForTest(InterruptMoment moment);

}  // namespace zem
