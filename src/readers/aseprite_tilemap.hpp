// Tilemap cels: each tile value names a tile of the layer's tileset (0 the empty
// tile) and its flips; the tiles are drawn onto the canvas like the pixels of an
// image cel at the cel's position.
#pragma once

#include <cstdint>
#include <span>

#include "readers/aseprite_blend.hpp"
#include "readers/aseprite_file.hpp"

namespace zem::aseprite {

// A tile value taken apart by a tilemap cel's masks.
struct TileRef {
    std::uint32_t id = 0;
    bool flipX = false;
    bool flipY = false;
    bool flipDiagonal = false;
};

TileRef decodeTile(std::uint32_t value, const CelPixels& cel);

// Draws the cel's `values` (cel.width x cel.height) with the tiles of `strip`.
void paintTilemap(const Canvas& canvas, const RowPainter& painter, const Cel& cel,
                  std::span<const std::uint32_t> values, const Tileset& tileset, std::span<const std::uint8_t> strip);

}  // namespace zem::aseprite
