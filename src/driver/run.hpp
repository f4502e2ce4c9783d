// One conversion run from the command line to the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "platform/byte_block.hpp"
#include "zem_version.h"

namespace zem {

class TextWriter;

// The text after which the identification line's version and copyright follow.
inline constexpr char kIdentificationPrefix[] = "ZEM32(Win32): bmp(s) to ZEM converter / ";
inline constexpr char kIdentification[] =
    "ZEM32(Win32): bmp(s) to ZEM converter / zem " ZEM_VERSION " (c) 2026 the zem authors";

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Limits a caller can set on a run (tests and fuzzing keep images small with them).
struct RunLimits {
    std::uint64_t memoryBudget = physicalMemoryBytes();
};

// What one run tells zem --watch, which runs it again (driver/watch.hpp).
struct RunReport {
    MessageForm form = MessageForm::ShiftJis;  // the run's message form
    std::int32_t patterns = 0;
    // The settings file and every path the run looked at for its inputs (as the
    // dependency file lists them, with the candidates that would be found first), as
    // host paths, never one of the run's outputs; empty when the run never got to its
    // settings file (its command line was refused).
    std::vector<std::string> watchedFiles;
};

// Runs zem with the given arguments (without the program name). `console` is
// standard output; the warnings of -W go to `warningStream`, standard error when it is
// null. Returns the exit status. Given a `report`, the run fills it in, and a failed
// run leaves the previous outputs in place (AfterFailure::KeepPrevious).
int runZem(const std::vector<std::string>& args, TextWriter& console, const RunLimits& limits = {},
           TextWriter* warningStream = nullptr, RunReport* report = nullptr);

}  // namespace zem
