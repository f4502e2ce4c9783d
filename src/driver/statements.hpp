// The settings-file statement interpreter.
//
// Each trimmed line is a comment (";"), a cell geometry ("%"), a directive ("*"), a
// label (":") or an image line. Statements change run.params, act on the registry, or
// write symbol-file lines; an image line runs a reader and the cutter.
#pragma once

#include <string_view>

#include "messages/status.hpp"

namespace zem {

struct RunState;

// Interprets one trimmed line. Fails only when an image line failed, with the line
// the run writes for it; the run then stops.
Status interpretLine(RunState& run, std::string_view line);

}  // namespace zem
