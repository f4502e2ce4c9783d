// zem --watch <settings file>: the run of the rest of the command line, again after
// every change to the settings file or to a file the last run read or looked for,
// until an interrupt ends it.
#pragma once

#include <string>
#include <vector>

namespace zem {

class TextWriter;

// Whether the arguments ask for a watch: "--watch" among the options of a conversion.
bool watchRequested(const std::vector<std::string>& args);

// Runs zem with `args` (as runZem does), then waits for a change to the files the run
// reported and runs again once the changes have settled, for as long as no interrupt
// comes. Each run replaces its outputs as one set when it completes and leaves them
// as they were when it fails; after it the console gets one line: the time, whether
// it completed, its patterns and milliseconds. An interrupt between runs, or during a
// run (which is then abandoned as an interrupted run is), ends the watch with the
// status of the last completed run; one before any run completed ends it as it ends a
// single run. A run whose command line is refused ends the watch with its status.
int watchSettings(const std::vector<std::string>& args, TextWriter& console);

}  // namespace zem
