// Drawing tilemap cels: see aseprite_tilemap.hpp.
#include "readers/aseprite_tilemap.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>
#include <vector>

namespace zem::aseprite {

namespace {

constexpr std::uint32_t kLegacyEmptyTile = 0xFFFFFFFF;

bool flagged(std::uint32_t value, std::uint32_t mask) {
    return mask != 0 && (value & mask) == mask;
}

// Row `row` of the tile as drawn, its pixels x0 .. x1 - 1 gathered from the strip
// through the flips.
// A diagonal flip of a tile that is not square leaves zeros where the transposed
// pixel falls outside the tile.
void gatherTileRow(const Tileset& tileset, std::span<const std::uint8_t> tile, const TileRef& ref, std::uint32_t row,
                   std::uint32_t pixelBytes, std::uint8_t* out, std::uint32_t x0, std::uint32_t x1) {
    const std::uint32_t tw = tileset.tileWidth;
    const std::uint32_t th = tileset.tileHeight;
    const std::uint32_t b = ref.flipY ? th - 1 - row : row;
    if (!ref.flipX && !ref.flipDiagonal) {
        std::memcpy(out, tile.data() + (std::size_t{b} * tw + x0) * pixelBytes, std::size_t{x1 - x0} * pixelBytes);
        return;
    }
    for (std::uint32_t x = x0; x < x1; ++x, out += pixelBytes) {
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

// The tiles of a row or column, from `origin`, `size` pixels each, `count` of them, that
// lie at least in part within [0, extent): [first, last).
std::pair<std::uint32_t, std::uint32_t> tilesWithin(std::int64_t origin, std::uint32_t size, std::uint32_t count,
                                                    std::int64_t extent) {
    const std::int64_t first = origin >= 0 ? 0 : -origin / size;
    const std::int64_t last = extent <= origin ? 0 : (extent - origin + size - 1) / size;
    const auto clamp = [count](std::int64_t k) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(k, 0, count));
    };
    return {clamp(first), clamp(last)};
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
    // Only the tiles on the canvas, and of each only its part there, are drawn: a
    // tilemap far larger than the canvas costs no more than the canvas.
    const auto [firstRow, lastRow] = tilesWithin(cel.y, th, cel.pixels.height, canvas.height);
    const auto [firstColumn, lastColumn] = tilesWithin(cel.x, tw, cel.pixels.width, canvas.width);
    for (std::uint32_t v = firstRow; v < lastRow; ++v) {
        const std::int64_t top = cel.y + std::int64_t{v} * th;
        for (std::uint32_t u = firstColumn; u < lastColumn; ++u) {
            const std::uint32_t value = values[std::size_t{v} * cel.pixels.width + u];
            const TileRef ref = decodeTile(value, cel.pixels);
            const bool empty = tileset.emptyIsZero ? ref.id == 0 : value == kLegacyEmptyTile;
            if (empty || ref.id >= tileset.count) {
                continue;
            }
            const std::int64_t left = cel.x + std::int64_t{u} * tw;
            const auto x0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(-left, 0, tw));
            const auto x1 =
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{canvas.width} - left, 0, tw));
            const auto y0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(-top, 0, th));
            const auto y1 =
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{canvas.height} - top, 0, th));
            assert(x0 < x1 && y0 < y1);  // the tile lies on the canvas
            const std::span<const std::uint8_t> tile = strip.subspan(ref.id * tileBytes, tileBytes);
            for (std::uint32_t y = y0; y < y1; ++y) {
                gatherTileRow(tileset, tile, ref, y, painter.pixelBytes, row.data(), x0, x1);
                paintClippedRow(canvas, painter, row.data(), x1 - x0, left + x0, top + y);
            }
        }
    }
}

}  // namespace zem::aseprite
