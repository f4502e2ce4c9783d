// POSIX only: blocking the signals that interrupt a run (SIGINT, SIGTERM, SIGHUP), for
// the host pieces that wait with them unblocked (the file watcher's ppoll).
#pragma once

#include <signal.h>

namespace zem {

// Blocks the interrupting signals in the calling thread; returns the mask they were
// blocked from.
sigset_t blockInterruptSignals();

}  // namespace zem
