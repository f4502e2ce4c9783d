// One conversion run from the command line to the exit status.
#pragma once

#include <string>
#include <vector>

namespace zem {

class TextWriter;

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Runs zem with the given arguments (without the program name). `console` is
// standard output. Returns the exit status.
int runZem(const std::vector<std::string>& args, TextWriter& console);

}  // namespace zem
