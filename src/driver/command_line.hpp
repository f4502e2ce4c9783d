// The command line: «zem [-v[n]] [-p] [-o <error file>] [--output-dir <dir>]
// [--depfile <file>] <settings file>».
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem {

struct CommandLine {
    std::int32_t verbosity = 1;
    bool pascal = false;
    std::optional<std::string> errorFile;
    std::optional<std::string> outputDir;  // folder for both outputs instead of the settings file's
    std::optional<std::string> depfile;    // dependency file written after a completed run
    std::vector<std::string> rest;         // what remains after the options
};

// Parses the options; nothing when an option is not understood (usage error).
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args);

// The value of "-v<n>": blanks, an optional sign, decimal digits; 0 without digits.
std::int32_t parseVerbosity(std::string_view text);

}  // namespace zem
