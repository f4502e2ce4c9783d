// The settings-file statement interpreter.
//
// Each trimmed line is a comment (";"), a cell geometry ("%"), a directive ("*"), a
// label (":") or an image line. Statements change run.params, act on the registry, or
// write symbol-file lines; an image line runs a reader and the cutter.
#pragma once

#include <string_view>

namespace zem {

struct RunState;

// Interprets one trimmed line. Returns false only when an image line failed (its
// reader has written its error text); the run then stops.
bool interpretLine(RunState& run, std::string_view line);

}  // namespace zem
