// Drawing tilemap cels: see aseprite_tilemap.hpp.
#include "readers/aseprite_tilemap.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

namespace zem::aseprite {

namespace {

constexpr std::uint32_t kLegacyEmptyTile = 0xFFFFFFFF;

bool flagged(std::uint32_t value, std::uint32_t mask) {
    return mask != 0 && (value & mask) == mask;
}

// Row `b` of the tile as drawn, its pixels gathered from the strip through the flips.
// A diagonal flip of a tile that is not square leaves zeros where the transposed
// pixel falls outside the tile.
void gatherTileRow(const Tileset& tileset, std::span<const std::uint8_t> tile, const TileRef& ref, std::uint32_t row,
                   std::uint32_t pixelBytes, std::uint8_t* out) {
    const std::uint32_t tw = tileset.tileWidth;
    const std::uint32_t th = tileset.tileHeight;
    const std::uint32_t b = ref.flipY ? th - 1 - row : row;
    if (!ref.flipX && !ref.flipDiagonal) {
        std::memcpy(out, tile.data() + std::size_t{b} * tw * pixelBytes, std::size_t{tw} * pixelBytes);
        return;
    }
    for (std::uint32_t x = 0; x < tw; ++x, out += pixelBytes) {
        const std::uint32_t a = ref.flipX ? tw - 1 - x : x;
        std::uint32_t sx = a;
        std::uint32_t sy = b;
        if (ref.flipDiagonal) {
            sx = b;
            sy = a;
        }
        if (sx >= tw || sy >= th) {
            std::memset(out, 0, pixelBytes);
            continue;
        }
        std::memcpy(out, tile.data() + (std::size_t{sy} * tw + sx) * pixelBytes, pixelBytes);
    }
}

}  // namespace

TileRef decodeTile(std::uint32_t value, const CelPixels& cel) {
    TileRef ref;
    if (cel.idMask != 0) {
        ref.id = (value & cel.idMask) >> static_cast<std::uint32_t>(__builtin_ctz(cel.idMask));
    }
    ref.flipX = flagged(value, cel.xFlipMask);
    ref.flipY = flagged(value, cel.yFlipMask);
    ref.flipDiagonal = flagged(value, cel.diagonalMask);
    return ref;
}

void paintTilemap(const Canvas& canvas, const RowPainter& painter, const Cel& cel,
                  std::span<const std::uint32_t> values, const Tileset& tileset, std::span<const std::uint8_t> strip) {
    const std::uint32_t tw = tileset.tileWidth;
    const std::uint32_t th = tileset.tileHeight;
    const std::size_t tileBytes = std::size_t{tw} * th * painter.pixelBytes;
    assert(values.size() == std::size_t{cel.pixels.width} * cel.pixels.height);
    assert(strip.size() == tileBytes * tileset.count);
    std::vector<std::uint8_t> row(std::size_t{tw} * painter.pixelBytes);
    for (std::uint32_t v = 0; v < cel.pixels.height; ++v) {
        const std::int64_t top = cel.y + std::int64_t{v} * th;
        if (top >= std::int64_t{canvas.height} || top + th <= 0) {
            continue;
        }
        for (std::uint32_t u = 0; u < cel.pixels.width; ++u) {
            const std::uint32_t value = values[std::size_t{v} * cel.pixels.width + u];
            const TileRef ref = decodeTile(value, cel.pixels);
            const bool empty = tileset.emptyIsZero ? ref.id == 0 : value == kLegacyEmptyTile;
            if (empty || ref.id >= tileset.count) {
                continue;
            }
            const std::int64_t left = cel.x + std::int64_t{u} * tw;
            const std::span<const std::uint8_t> tile = strip.subspan(ref.id * tileBytes, tileBytes);
            for (std::uint32_t y = 0; y < th; ++y) {
                gatherTileRow(tileset, tile, ref, y, painter.pixelBytes, row.data());
                paintClippedRow(canvas, painter, row.data(), tw, left, top + y);
            }
        }
    }
}

}  // namespace zem::aseprite
