// The cells of an image: the rows they are cut from and the grid that places them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/image_rows.hpp"
#include "settings/cell_geometry.hpp"

namespace zem {

// The cells of one image: their size and how many fit across and down.
struct CellGrid {
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    std::uint64_t strideX = 0;  // cellWidth + gapX
    std::uint64_t strideY = 0;  // cellHeight + gapY
    std::uint64_t columns = 0;
    std::uint64_t rows = 0;

    std::uint64_t cellCount() const { return columns * rows; }
    bool zeroStride() const { return strideX == 0 || strideY == 0; }
};

// The grid of `geometry` over an image of `width` x `height` pixels (after zoom): cell
// size, strides and how many cells fit.
inline CellGrid layOutGrid(std::uint32_t width, std::uint32_t height, const CellGeometry& geometry) {
    CellGrid grid;
    grid.cellWidth = cellExtent(geometry.cellWidth, geometry.divisionsX, width);
    grid.cellHeight = cellExtent(geometry.cellHeight, geometry.divisionsY, height);
    grid.strideX = std::uint64_t{grid.cellWidth} + geometry.gapX;
    grid.strideY = std::uint64_t{grid.cellHeight} + geometry.gapY;
    if (!grid.zeroStride()) {
        grid.columns = (std::uint64_t{width} + geometry.gapX) / grid.strideX;
        grid.rows = (std::uint64_t{height} + geometry.gapY) / grid.strideY;
    }
    return grid;
}

inline CellGrid layOutGrid(const ImageRows& image, const CellGeometry& geometry) {
    return layOutGrid(image.width, image.height, geometry);
}

// First byte of the bottom row of the cell in row `cellRow` (from the top) and column
// `cellColumn`.
inline const std::uint8_t* cellStart(const ImageRows& image, const CellGrid& grid, std::uint64_t cellRow,
                                     std::uint64_t cellColumn, std::uint32_t bytesPerPixel) {
    const std::uint64_t topFromTop = cellRow * grid.strideY;
    const std::uint64_t bottomFromBottom = std::uint64_t{image.height} - topFromTop - grid.cellHeight;
    const std::uint64_t firstByte = cellColumn * grid.strideX * bytesPerPixel;
    return image.row(static_cast<std::uint32_t>(bottomFromBottom)) + static_cast<std::ptrdiff_t>(firstByte);
}

}  // namespace zem
