// Drawing one frame of a sprite: see aseprite_compose.hpp.
#include "readers/aseprite_compose.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "readers/aseprite_cels.hpp"
#include "readers/aseprite_tilemap.hpp"

namespace zem::aseprite {

// Flattens one frame at a time by painting its cels over a blank canvas. compose asks drawOrder
// for the sequence and passes each cel to drawCel, which paints image rows itself or hands
// tilemaps to drawTilemap. Inflated data is reused between frames: tile strips stay for the
// composer's lifetime, while cel data is held per layer and counted in cachedBytes_. The
// per-tileset and per-layer vectors are sized here, so the sprite's lists must not grow
// afterwards.
FrameComposer::FrameComposer(const Sprite& sprite, std::uint64_t memoryBudget)
    : sprite_(sprite),
      memoryBudget_(memoryBudget),
      pixelBytes_(bytesPerPixel(sprite.depth)),
      strips_(sprite.tilesets.size()),
      stripRead_(sprite.tilesets.size(), false),
      layerCache_(sprite.layers.size()) {}

// The frame's cels in drawing order: by layer index moved by the z-index (ties: the
// smaller z below), hidden and reference layers left out, the background first.
std::vector<const Cel*> FrameComposer::drawOrder(std::size_t frame) const {
    std::vector<const Cel*> cels;
    for (const Cel& cel : sprite_.frames[frame]) {
        cels.push_back(&cel);
    }
    // A cel on layer 1 with z-index 1 and one on layer 2 with z-index 0 both have key 2; the
    // smaller z goes first, so the layer 1 cel ends on top.
    std::stable_sort(cels.begin(), cels.end(), [](const Cel* a, const Cel* b) {
        const int keyA = a->layer + a->zIndex;
        const int keyB = b->layer + b->zIndex;
        return keyA != keyB ? keyA < keyB : (a->zIndex != b->zIndex ? a->zIndex < b->zIndex : a->layer < b->layer);
    });
    std::erase_if(cels, [&](const Cel* cel) {
        const Layer& layer = sprite_.layers[cel->layer];
        return !layer.shown || layer.reference;
    });
    // Runs after the sort so that the background goes to the bottom whatever its z-index. The
    // partition must be stable to keep the order just established.
    std::stable_partition(cels.begin(), cels.end(),
                          [&](const Cel* cel) { return sprite_.layers[cel->layer].background; });
    return cels;
}

Failure FrameComposer::compose(std::size_t frame, std::span<std::uint8_t> pixels) {
    assert(frame < sprite_.frames.size());
    assert(pixels.size() == std::size_t{sprite_.width} * sprite_.height * pixelBytes_);
    // memset works for every depth because an index is a single byte and the blank colour or grey
    // pixel is all zeros.
    const std::uint8_t blank = sprite_.depth == Depth::indexed ? sprite_.transparentIndex : std::uint8_t{0};
    std::memset(pixels.data(), blank, pixels.size());
    const Canvas canvas{pixels.data(), sprite_.width, sprite_.height, pixelBytes_};
    for (const Cel* cel : drawOrder(frame)) {
        // The first failing cel stops the drawing, leaving the canvas with whatever was painted
        // before it.
        if (Failure drawn = drawCel(canvas, *cel, frame); drawn != Failure::none) {
            return drawn;
        }
    }
    return Failure::none;
}

Failure FrameComposer::drawCel(const Canvas& canvas, const Cel& cel, std::size_t frame) {
    const Layer& layer = sprite_.layers[cel.layer];
    RowPainter painter;
    painter.pixelBytes = pixelBytes_;
    // Two opacities of 128 combine to 64.
    painter.opacity = mul8(cel.opacity, layer.opacity);
    painter.mode = layer.blend;
    painter.transparentIndex = sprite_.transparentIndex;
    painter.paletteSize = sprite_.framePaletteSizes[frame];
    // Tilemaps branch off before inflatedImage, since their data holds tile values and not pixels.
    if (cel.pixels.kind == CelKind::compressedTilemap) {
        return drawTilemap(canvas, painter, cel);
    }
    std::span<const std::uint8_t> image;
    if (Failure read = inflatedImage(cel, image); read != Failure::none) {
        return read;
    }
    const std::size_t rowBytes = std::size_t{cel.pixels.width} * pixelBytes_;
    for (std::uint32_t y = 0; y < cel.pixels.height; ++y) {
        // The row position is widened to 64 bits before adding, so a cel starting above the canvas
        // gives negative rows, which paintClippedRow drops.
        paintClippedRow(canvas, painter, image.data() + y * rowBytes, cel.pixels.width, cel.x, std::int64_t{cel.y} + y);
    }
    return Failure::none;
}

Failure FrameComposer::drawTilemap(const Canvas& canvas, const RowPainter& painter, const Cel& cel) {
    const Layer& layer = sprite_.layers[cel.layer];
    assert(layer.hasTileset && layer.tileset < sprite_.tilesets.size());
    const Tileset& tileset = sprite_.tilesets[layer.tileset];
    // A separate flag is needed because an inflated strip can be legitimately empty. It is set
    // only after success, so a failed strip is tried again on the next use. Strips are not counted
    // in cachedBytes_.
    if (!stripRead_[layer.tileset]) {
        if (Failure read = tileStrip(tileset, pixelBytes_, memoryBudget_, strips_[layer.tileset]);
            read != Failure::none) {
            return read;
        }
        stripRead_[layer.tileset] = true;
    }
    std::span<const std::uint32_t> tiles;
    if (Failure read = inflatedTiles(cel, tiles); read != Failure::none) {
        return read;
    }
    paintTilemap(canvas, painter, cel, tiles, tileset, strips_[layer.tileset]);
    return Failure::none;
}

bool FrameComposer::keeps(const LayerCache& cache, std::uint64_t bytes) const {
    // The layer's present entry is taken off first because the new one would replace it. With a
    // budget of 100 and 45 kept, 10 of them by this layer, a cel of 12 fits (47) but one of 20
    // does not (55). The subtraction cannot wrap as long as cachedBytes_ is the sum of all
    // entries.
    return cachedBytes_ - cache.bytes() + bytes <= memoryBudget_ / 2;
}

void FrameComposer::forget(LayerCache& cache) {
    // Must precede the reset, which would make bytes() zero and leave the total too high.
    cachedBytes_ -= cache.bytes();
    cache = LayerCache{};
}

Failure FrameComposer::inflatedImage(const Cel& cel, std::span<const std::uint8_t>& image) {
    LayerCache& cache = layerCache_[cel.layer];
    const std::uint64_t bytes = std::uint64_t{cel.pixels.width} * cel.pixels.height * pixelBytes_;
    // A cel that is not kept also drops the layer's older entry. If it has to be inflated, it goes
    // to celBuffer_, so its view holds only until the next such cel.
    if (cel.pixels.kind == CelKind::rawImage || !keeps(cache, bytes)) {
        forget(cache);
        return celImage(cel.pixels, pixelBytes_, memoryBudget_, celBuffer_, image);
    }
    // The address of the compressed bytes identifies the cel, so cels sharing the same data in
    // different frames find the entry already filled.
    if (cache.source != cel.pixels.data.data()) {
        forget(cache);
        if (Failure read = celImage(cel.pixels, pixelBytes_, memoryBudget_, cache.pixels, image);
            read != Failure::none) {
            // Reset directly and not through forget: the partly filled vector was never added to
            // cachedBytes_, so subtracting its size would corrupt the total.
            cache = LayerCache{};
            return read;
        }
        cache.source = cel.pixels.data.data();
        cachedBytes_ += cache.bytes();
    }
    image = cache.pixels;
    return Failure::none;
}

Failure FrameComposer::inflatedTiles(const Cel& cel, std::span<const std::uint32_t>& tiles) {
    LayerCache& cache = layerCache_[cel.layer];
    const std::uint64_t bytes = std::uint64_t{cel.pixels.width} * cel.pixels.height * sizeof(std::uint32_t);
    // Follows the same steps as inflatedImage with tile values in place of pixels. Both kinds
    // share the layer's one entry, and forget clears both vectors before it is refilled.
    if (!keeps(cache, bytes)) {
        forget(cache);
        const Failure read = tileValues(cel.pixels, memoryBudget_, tileValues_);
        // Set even when reading failed, so the caller must check the result before using the
        // tiles.
        tiles = tileValues_;
        return read;
    }
    if (cache.source != cel.pixels.data.data()) {
        forget(cache);
        if (Failure read = tileValues(cel.pixels, memoryBudget_, cache.tiles); read != Failure::none) {
            cache = LayerCache{};
            return read;
        }
        cache.source = cel.pixels.data.data();
        cachedBytes_ += cache.bytes();
    }
    tiles = cache.tiles;
    return Failure::none;
}

}  // namespace zem::aseprite
