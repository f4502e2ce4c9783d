// A decoded image: what a reader hands on to the cutter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/byte_block.hpp"
#include "settings/image_params.hpp"
#include "settings/palette_layout.hpp"
#include "settings/pattern_source.hpp"

namespace zem {

// An image's memory is charged against the run's budget as its palette and pixels
// plus this allowance for its bookkeeping (the size of a BMP info header).
inline constexpr std::uint64_t kImageHeadAllowance = 40;

struct DecodedImage {
    ByteBlock block;  // pixel rows, each `rowBytes` long, bottom row first unless topDown
    std::array<std::uint8_t, kPaletteBytes> colors{};  // blue, green, red, unused per entry
    std::uint32_t colorCount = 0;                      // entries of `colors` that count
    std::uint32_t width = 0;                           // after zoom
    std::uint32_t height = 0;                          // after zoom
    std::int32_t bitsPerPixel = kIndexedDepth;         // of the output pixels: 8, 16, 24 or 32
    std::uint64_t rowBytes = 0;                        // bytes from one row to the next
    bool topDown = false;                              // the block's first row is the top row
    // The key the cutter takes. Indexed images keep the key they were read with (the
    // statements' key, or a PNG's own transparent index); characters hold the index
    // that marks their transparent pixels. Converted images are keyed by value: the
    // halftone palette's marker at 8 bits; at 16, 24 and 32 bits, for a key color
    // found in the image its pixel value, for one not found -1, for a key given by
    // index that index.
    TransparentKey key;
    // The file made pixels transparent that no key color took: they stay opaque.
    bool transparencyDropped = false;

    // The rows and palette as the cutter reads them.
    PatternSource patternSource() {
        PatternSource source;
        source.palette = colors.data();
        source.paletteCount = static_cast<std::int32_t>(colorCount);
        const auto step = static_cast<std::ptrdiff_t>(rowBytes);
        const std::ptrdiff_t lastRow = height > 0 ? static_cast<std::ptrdiff_t>(height) - 1 : 0;
        source.bottomRow = topDown ? block.data() + lastRow * step : block.data();
        source.rowStep = topDown ? -step : step;
        source.width = width;
        source.height = height;
        return source;
    }
};

}  // namespace zem
