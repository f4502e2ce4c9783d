// What an image line's conversion works with, for tests that convert images in-process
// without a whole run: the cutter's parts, the readers' memory, the input files, the
// warnings (disabled) and a symbol file written into a string.
#pragma once

#include <string>
#include <utility>

#include "driver/image_pipeline.hpp"
#include "driver/input_files.hpp"
#include "driver/settings_warnings.hpp"
#include "driver/symbol_file.hpp"
#include "readers/reader_memory.hpp"
#include "support/cut_parts.hpp"

namespace zem::test {

struct ConversionParts : CutParts {
    explicit ConversionParts(TextWriter& console, SymbolLanguage language = SymbolLanguage::C,
                             std::string baseName = "SET")
        : CutParts(console), symbols(symbolStream, language, std::move(baseName)) {
        registry.buildPaletteImage();
        registry.blankReservedColors();
    }

    ReaderMemory readers;
    InputFiles inputs;
    SettingsWarnings warnings;
    std::string symbolText;
    TextWriter symbolStream{&symbolText};
    SymbolFile symbols;

    // The cutter's budget is the readers' image limit, as in a run.
    ImageWork work() {
        memoryBudget = readers.memoryBudget;
        return ImageWork{inputs, readers, context(), &symbols, warnings};
    }
};

}  // namespace zem::test
