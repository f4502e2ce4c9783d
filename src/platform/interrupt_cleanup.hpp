// Temporary files that must not outlive an interrupted process.
//
// Every temporary output is registered here while it exists. On SIGINT, SIGTERM or
// SIGHUP the handler removes the registered files (async-signal-safe calls only) and
// raises the signal again with its default action, so the process ends with the
// signal's own status. SIGPIPE is ignored, so a write to a closed pipe fails like any
// other write and the run reports it. The host's calls live in posix/ and
// windows/interrupt_cleanup.cpp (there: a console control handler for Ctrl+C,
// Ctrl+Break and closing the console).
//
// The registry is the one piece of process-wide state in zem: a signal handler can
// reach nothing else. It is a fixed table, so registering never allocates.
#pragma once

#include <string_view>

namespace zem {

// Temporary files that can be registered at once.
inline constexpr int kMaxTemporaryFiles = 16;

// Installs the handlers (a signal ignored when the process started, as under nohup,
// stays ignored) and ignores SIGPIPE. Called once by each program's main.
void installInterruptCleanup();

// Registers a temporary file for removal on interruption; a slot number, or -1 when
// the table is full or the path too long (the caller must then not create the file).
int registerTemporaryFile(std::string_view hostPath);

// Forgets a registered file (after it was renamed or removed). -1 is ignored.
void unregisterTemporaryFile(int slot);

// Holds the interrupting signals back while it lives, so that a group of renames and
// removals completes as a whole; a signal that arrived meanwhile acts afterwards.
class InterruptShield {
public:
    InterruptShield();
    ~InterruptShield();
    InterruptShield(const InterruptShield&) = delete;
    InterruptShield& operator=(const InterruptShield&) = delete;

private:
    alignas(8) unsigned char saved_[128];  // the previous signal mask (a sigset_t)
};

}  // namespace zem
