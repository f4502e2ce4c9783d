// A decoded image: what a reader hands on to the cutter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/archive_format.hpp"
#include "archive/image_params.hpp"
#include "archive/pattern_source.hpp"
#include "platform/byte_block.hpp"

namespace zem {

// An image's memory is charged against the run's budget as its palette and pixels
// plus this allowance for its bookkeeping (the size of a BMP info header).
inline constexpr std::uint64_t kImageHeadAllowance = 40;

struct DecodedImage {
    ByteBlock block;  // pixel rows, each `rowBytes` long, bottom row first unless topDown
    std::array<std::uint8_t, kPaletteBytes> colors{};  // blue, green, red, unused per entry
    std::uint32_t colorCount = 0;                      // entries of `colors` that count
    std::uint32_t pixelWidth = 0;                      // after zoom
    std::uint32_t pixelHeight = 0;                     // after zoom
    std::int32_t depth = kIndexedDepth;                // bits per output pixel: 8, 16, 24 or 32
    std::uint64_t rowBytes = 0;                        // bytes from one row to the next
    bool topDown = false;                              // the block's first row is the top row
    // The key after conversion. Indexed sheets keep the params' key; converted sheets
    // hold -1 or, for a key color found at 16, 24 or 32 bits, its pixel value (the
    // key's index when it was given by index); characters hold the index that marks
    // their transparent pixels.
    TransparentKey key;

    std::int32_t width() const { return static_cast<std::int32_t>(pixelWidth); }
    std::int32_t height() const { return static_cast<std::int32_t>(pixelHeight); }
    std::int32_t bitCount() const { return depth; }
    std::int32_t paletteCount() const { return static_cast<std::int32_t>(colorCount); }
    std::uint32_t stride() const { return static_cast<std::uint32_t>(rowBytes); }
    const std::uint8_t* palette() const { return colors.data(); }
    std::uint8_t* pixels() { return block.data(); }

    // The rows and palette as the cutter reads them.
    PatternSource patternSource() {
        PatternSource source;
        source.palette = colors.data();
        source.paletteCount = static_cast<std::int32_t>(colorCount);
        const auto step = static_cast<std::ptrdiff_t>(rowBytes);
        const std::ptrdiff_t lastRow = pixelHeight > 0 ? static_cast<std::ptrdiff_t>(pixelHeight) - 1 : 0;
        source.bottomRow = topDown ? block.data() + lastRow * step : block.data();
        source.rowStep = topDown ? -step : step;
        source.width = pixelWidth;
        source.height = pixelHeight;
        return source;
    }
};

}  // namespace zem
