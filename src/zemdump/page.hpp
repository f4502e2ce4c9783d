// The page of an archive: every pattern's picture with its number, size and constants,
// grouped by image, the palette as swatches, totals and verdict at the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symbol_file.hpp"
#include "zem_loader.h"

namespace zemdump {

// The smallest width of a pattern's box on the page, in CSS pixels: room for its caption.
inline constexpr std::uint32_t kMinimumBoxWidth = 128;

// What the page shows.
struct PageSource {
    std::string archivePath;  // as given on the command line
    const ZemArchive* archive = nullptr;
    std::uint32_t scale = 1;  // page pixels per pattern pixel
    std::string symbolsPath;  // empty without a symbol file
    const SymbolTable* symbols = nullptr;
};

// A run of patterns cut from one image: it starts at pattern 0, at each image constant's
// pattern and at each record that carries a name (an 8-bit image's first pattern), but
// for a 16-, 24- or 32-bit record that repeats the name, depth and size of the one
// before it (those records carry their image's name on every pattern).
struct PatternGroup {
    std::uint32_t first = 0;
    std::uint32_t end = 0;   // one past the last pattern
    std::string recordName;  // the name of the first record, bytes as stored; empty if none
};

std::vector<PatternGroup> groupPatterns(const ZemArchive* archive, const SymbolTable* symbols);

// The whole page, self-contained (pictures as inline PNG, no script, no link). False
// with `error` set when a pattern cannot be drawn.
bool composePage(const PageSource& source, std::string& page, std::string& error);

}  // namespace zemdump
