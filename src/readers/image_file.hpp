// What the image readers share: opening an image path with the settings-directory
// retry, and the texts of their failure lines.
#pragma once

#include <string_view>

#include "platform/file.hpp"

namespace zem {

struct RunState;

inline constexpr char kReaderCouldNotOpen[] = "could not open";
inline constexpr char kReaderOutOfMemory[] = "Out of memory.";
inline constexpr char kReaderUnexpectedEnd[] = "Unexpect end of file.";

// Opens the image as written, then once more with the settings directory in front,
// and keeps the path actually tried last in run.readers.openedPath. Paths longer than
// the readers' path buffer count as not openable.
File openImageFile(RunState& run, std::string_view path);

}  // namespace zem
