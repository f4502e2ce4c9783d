// The run of one image line: every image goes the same way, whatever its format.
//
// The reader is chosen by the path's extension (the table in image_pipeline.cpp is
// the one place a format plugs in), the file is opened through the run's InputFiles,
// the reader decodes it and hands each decoded image to the pipeline, which writes
// the symbol constants, cuts the patterns and writes the progress lines.
#pragma once

#include <string_view>

#include "messages/status.hpp"

namespace zem {

struct RunState;

// Converts the image at `path` with the run's current parameters. `withSymbols`
// writes its size constants. The failure is the line the run then writes.
Status convertImage(RunState& run, std::string_view path, bool withSymbols);

}  // namespace zem
