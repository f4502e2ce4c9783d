// One conversion run from the command line to the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Runs zem with the given arguments (without the program name). `console` is
// standard output; the warnings of -W go to `warningStream`, standard error when it is
// null. Returns the exit status.
int runZem(const std::vector<std::string>& args, TextWriter& console, const RunLimits& limits = {},
           TextWriter* warningStream = nullptr);

}  // namespace zem
