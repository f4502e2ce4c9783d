// The command line: «zem [-v[n]] [-p] [-o <error file>] [--messages=FORM] [-W] [--strict]
// <settings file>», or «zem --help», «zem -h», «zem --version» alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem {

// What the command line asks for.
enum class Request { Convert, Help, Version };

struct CommandLine {
    Request request = Request::Convert;
    std::int32_t verbosity = 1;
    bool pascal = false;
    std::optional<std::string> errorFile;
    std::optional<std::string> messageForm;  // FORM of "--messages=FORM", as written
    bool warnings = false;                   // "-W" or "--warnings"
    bool strict = false;                     // "--strict": a warning fails the run
    std::vector<std::string> rest;           // what remains after the options
};

// Parses the options; nothing when an option is not understood (usage error).
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args);

// The value of "-v<n>": blanks, an optional sign, decimal digits; 0 without digits.
std::int32_t parseVerbosity(std::string_view text);

}  // namespace zem
