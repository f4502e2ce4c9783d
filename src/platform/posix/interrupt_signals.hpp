// POSIX only: the signals that interrupt a run (SIGINT, SIGTERM, SIGHUP), for the host
// pieces that wait with them unblocked (the file watcher's ppoll).
#pragma once

#include <signal.h>

namespace zem {

sigset_t interruptSignalSet();

}  // namespace zem
