// One frame of an Aseprite sprite drawn as the editor flattens it for export: the
// visible layers' cels, bottom to top (the background layer first, then the others in
// layer order moved by their z-index), each at its position clipped to the canvas,
// with its cel and layer opacity and its layer's blend mode; groups are folders (a
// hidden group hides what it holds; their own mode and opacity do not apply);
// reference layers are not drawn. Indexed sprites are drawn in index space: each
// pixel not of the transparent index and within the frame's palette replaces the
// one below, and the canvas starts as the transparent index.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "readers/aseprite_blend.hpp"
#include "readers/aseprite_file.hpp"

namespace zem::aseprite {

class FrameComposer {
public:
    // `sprite` must outlive the composer; every buffer is measured against `memoryBudget`.
    FrameComposer(const Sprite& sprite, std::uint64_t memoryBudget);

    // Draws frame `frame` into `canvas`: width x height pixels of the sprite's layout.
    Failure compose(std::size_t frame, std::span<std::uint8_t> canvas);

private:
    // The last compressed cel inflated for a layer, kept so that a cel linked from
    // frame after frame is inflated once: while all that is kept fits half the budget.
    struct LayerCache {
        const std::uint8_t* source = nullptr;  // the compressed bytes, in the file
        std::vector<std::uint8_t> pixels;      // image cels
        std::vector<std::uint32_t> tiles;      // tilemap cels
        std::uint64_t bytes() const { return pixels.size() + tiles.size() * sizeof(std::uint32_t); }
    };

    Failure drawCel(const Canvas& canvas, const Cel& cel, std::size_t frame);
    Failure drawTilemap(const Canvas& canvas, const RowPainter& painter, const Cel& cel);
    std::vector<const Cel*> drawOrder(std::size_t frame) const;
    Failure inflatedImage(const Cel& cel, std::span<const std::uint8_t>& image);
    Failure inflatedTiles(const Cel& cel, std::span<const std::uint32_t>& tiles);
    bool keeps(const LayerCache& cache, std::uint64_t bytes) const;
    void forget(LayerCache& cache);

    const Sprite& sprite_;
    std::uint64_t memoryBudget_;
    std::uint32_t pixelBytes_;
    std::vector<std::uint8_t> celBuffer_;  // a cel not kept
    std::vector<std::uint32_t> tileValues_;
    std::vector<std::vector<std::uint8_t>> strips_;  // each tileset's tiles, once inflated
    std::vector<bool> stripRead_;
    std::vector<LayerCache> layerCache_;
    std::uint64_t cachedBytes_ = 0;
};

}  // namespace zem::aseprite
