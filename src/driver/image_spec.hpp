// The parameters an image line hands to a reader, kept from line to line by the
// statement interpreter. Readers and the cutter always work on copies.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

struct ImageSpec {
    std::string path;
    CellGeometry geometry;
    TransparentKey key;
    bool halftone = false;
    std::uint32_t zoom = 1;
    bool noSymbol = false;
    bool rawIndex = false;
    std::int32_t bitsPerPixel = 8;
};

}  // namespace zem
