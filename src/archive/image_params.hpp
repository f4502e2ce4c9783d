// The parameters of one image: how it is cut into cells, which pixels are
// transparent, its output depth, zoom and color handling. The settings statements
// keep one ImageParams from line to line; readers and the cutter work on copies.
#pragma once

#include <array>
#include <cstdint>

namespace zem {

// How an image is cut into cells. Sizes count output pixels, after zoom.
struct CellGeometry {
    std::uint32_t cellWidth = 0;   // 0: image width / divisionsX (or the image width)
    std::uint32_t cellHeight = 0;  // 0: image height / divisionsY (or the image height)
    std::uint32_t divisionsX = 0;
    std::uint32_t divisionsY = 0;
    std::uint32_t gapX = 0;
    std::uint32_t gapY = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::uint32_t divHeight = 0;  // 0: the whole cell height
};

inline constexpr std::int32_t kNoTransparentIndex = -1;
inline constexpr std::int32_t kInitialTransparentIndex = 245;

struct TransparentKey {
    bool byColor = false;
    std::array<std::uint8_t, 4> color{};  // blue, green, red, unused
    // Palette index at 8 bits per pixel, whole pixel value at 16/24/32; -1 = none.
    std::int32_t index = kInitialTransparentIndex;

    std::uint8_t blue() const { return color[0]; }
    std::uint8_t green() const { return color[1]; }
    std::uint8_t red() const { return color[2]; }
};

inline constexpr std::int32_t kIndexedDepth = 8;

// The enlargement factor of a requested zoom: 0 means no enlargement.
constexpr std::uint32_t zoomFactor(std::uint32_t requested) {
    return requested == 0 ? 1 : requested;
}

struct ImageParams {
    CellGeometry geometry;
    TransparentKey key;
    bool halftone = false;   // colors are dithered to the halftone palette
    std::uint32_t zoom = 1;  // 0 counts as 1
    bool rawIndex = false;   // 8-bit pixel values are stored as they are
    std::int32_t bitsPerPixel = kIndexedDepth;

    std::uint32_t zoomFactor() const { return zem::zoomFactor(zoom); }
    // Images are converted (dithered, or written as direct color) with the halftone
    // flag or at any depth above 8 bits, whatever the flag says.
    bool converts() const { return halftone || bitsPerPixel > kIndexedDepth; }
};

}  // namespace zem
