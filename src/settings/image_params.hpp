// The parameters of one image: how it is cut into cells, which pixels are
// transparent, its output depth, zoom and color handling. The settings statements
// keep one ImageParams from line to line; readers and the cutter work on copies.
#pragma once

#include <cstdint>

#include "settings/cell_geometry.hpp"
#include "settings/transparent_key.hpp"

namespace zem {

inline constexpr std::int32_t kIndexedDepth = 8;

// The enlargement factor of a requested zoom: 0 means no enlargement.
constexpr std::uint32_t zoomFactor(std::uint32_t requested) {
    return requested == 0 ? 1 : requested;
}

// The output depth of an image: 16, 24 or 32 as asked, any other depth as 8.
constexpr std::uint32_t outputDepth(std::int32_t bitsPerPixel) {
    return bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32 ? static_cast<std::uint32_t>(bitsPerPixel)
                                                                          : std::uint32_t{kIndexedDepth};
}

struct ImageParams {
    CellGeometry geometry;
    TransparentKey key;
    bool halftone = false;   // colors are dithered to the halftone palette
    std::uint32_t zoom = 1;  // 0 counts as 1 (zoomFactor)
    bool rawIndex = false;   // 8-bit pixel values are stored as they are
    std::int32_t bitsPerPixel = kIndexedDepth;

    // Images are converted (dithered, or written as direct color) with the halftone
    // flag or at any output depth above 8 bits, whatever the flag says.
    bool converts() const { return halftone || outputDepth(bitsPerPixel) > std::uint32_t{kIndexedDepth}; }
};

}  // namespace zem
