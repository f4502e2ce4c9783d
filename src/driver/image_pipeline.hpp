// The run of one image line: every image goes the same way, whatever its format.
//
// The reader is chosen by the path's extension (the table in image_pipeline.cpp is
// the one place a format plugs in), the file is opened through the run's InputFiles,
// the reader decodes it and hands each decoded image to the pipeline, which writes
// the symbol constants, cuts the patterns and writes the progress lines.
#pragma once

#include <string_view>

#include "archive/cut_context.hpp"
#include "messages/status.hpp"

namespace zem {

class InputFiles;
class SettingsWarnings;
class SymbolFile;
struct ImageParams;
struct ReaderMemory;

// What converting an image works with besides its parameters.
struct ImageWork {
    InputFiles& inputs;     // opens the image
    ReaderMemory& readers;  // the readers' run-long memory
    CutContext cut;         // registry, archive, messages (and the readers' console), counters, budget
    SymbolFile* symbols;    // null: no size constants are written
    SettingsWarnings& warnings;
};

// Converts the image at `path` with `params`. `withSymbols` writes its size constants.
// The failure is the line the run then writes.
Status convertImage(ImageWork& work, const ImageParams& params, std::string_view path, bool withSymbols);

}  // namespace zem
