// How an image is cut into cells, and the size of one cell.
#pragma once

#include <cstdint>

namespace zem {

// Sizes count output pixels, after zoom.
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

// Width or height of one cell: the cell size when set, else the image size (after
// zoom) divided by the division count when that is above 0, else the image size.
constexpr std::uint32_t cellExtent(std::uint32_t cellSize, std::uint32_t divisions, std::uint32_t imageSize) {
    if (cellSize != 0) {
        return cellSize;
    }
    return divisions > 0 ? imageSize / divisions : imageSize;
}

}  // namespace zem
