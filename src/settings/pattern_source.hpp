// What a reader hands to the cutter: one decoded image's pixel rows and palette.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zem {

// The reader owns the memory; for 8-bit images that are not converted the cutter
// rewrites the pixels in place (palette remap).
struct PatternSource {
    const std::uint8_t* palette = nullptr;  // blue, green, red, unused per entry
    std::int32_t paletteCount = 0;          // at most kPaletteEntries
    std::uint8_t* bottomRow = nullptr;      // first byte of the image's bottom row
    std::ptrdiff_t rowStep = 0;             // bytes from one row to the row above it
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace zem
