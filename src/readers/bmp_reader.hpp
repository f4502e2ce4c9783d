// The BMP reader: loads an uncompressed 1-, 4-, 8- (or, when converting, 24-) bit
// Windows BMP into a LoadedBitmap, enlarged by the zoom factor and converted to the
// output depth, and hands it to the pattern cutter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/byte_block.hpp"

namespace zem {

struct RunState;
struct CellGeometry;
struct TransparentKey;

// One block: a 40-byte BMP info header, the palette, then the pixel rows (bottom row
// first, each padded to a multiple of 4 bytes).
struct LoadedBitmap {
    static constexpr std::size_t kInfoHeaderSize = 40;

    ByteBlock block;  // not cleared on allocation: the reader writes every byte

    std::int32_t width() const;         // after zoom
    std::int32_t height() const;        // after zoom
    std::int32_t bitCount() const;      // the output depth
    std::int32_t paletteCount() const;  // colors-used field
    std::uint32_t stride() const;       // bytes per pixel row
    const std::uint8_t* palette() const { return block.data() + kInfoHeaderSize; }
    std::uint8_t* pixels() { return block.data() + kInfoHeaderSize + 4 * static_cast<std::size_t>(paletteCount()); }
};

// Loads the file (retrying with the settings directory in front). On failure writes
// the framed error line and returns nothing. May overwrite key.index (converting mode).
std::optional<LoadedBitmap> loadBmp(RunState& run, std::string_view path, const CellGeometry& geometry,
                                    TransparentKey& key, bool halftone, std::uint32_t zoom, std::int32_t bitsPerPixel);

// Wraps the bitmap in a PatternSource and cuts it. Returns the cutter's result.
bool cutBmp(RunState& run, LoadedBitmap& bitmap, const CellGeometry& geometry, const TransparentKey& key, bool halftone,
            bool rawIndex, std::int32_t bitsPerPixel, std::string_view name);

}  // namespace zem
