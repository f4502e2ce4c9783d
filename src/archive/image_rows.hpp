// The pixel rows of a handed-over image as the cutter walks them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/pattern_source.hpp"

namespace zem {

// The pixel rows of the image: row 0 is the bottom row, each next row `rowStep` bytes on.
struct ImageRows {
    std::uint8_t* bottomRow = nullptr;
    std::ptrdiff_t rowStep = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::uint8_t* row(std::uint32_t fromBottom) const {
        return bottomRow + static_cast<std::ptrdiff_t>(fromBottom) * rowStep;
    }
};

inline ImageRows imageRowsOf(const PatternSource& source) {
    if (source.bottomRow == nullptr || source.width == 0 || source.height == 0) {
        return {};
    }
    return ImageRows{source.bottomRow, source.rowStep, source.width, source.height};
}

}  // namespace zem
