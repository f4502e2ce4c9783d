// Builds Aseprite sprite files for the Aseprite reader's tests: layers (image, group,
// tilemap; flags, blend mode, opacity, child level), cels of every kind (raw,
// compressed, linked, compressed tilemap; position, opacity, z-index), tilesets,
// tags, palettes in the new chunk or either old one, and chunks of any other kind,
// laid out as the editor writes them. The bad-input cases edit the bytes afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {

using AseColor = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

enum AseLayerFlags : std::uint16_t {
    kAseVisible = 1,
    kAseEditable = 2,
    kAseBackground = 8,
    kAseReference = 64,
};

enum class AseLayerType : std::uint16_t { image = 0, group = 1, tilemap = 2 };

struct AseLayer {
    std::string name = "Layer";
    std::uint16_t flags = kAseVisible | kAseEditable;
    AseLayerType type = AseLayerType::image;
    std::uint16_t childLevel = 0;
    std::uint16_t blendMode = 0;
    std::uint8_t opacity = 255;
    std::uint32_t tilesetId = 0;  // tilemap layers
};

enum class AseCelKind : std::uint16_t { raw = 0, linked = 1, compressed = 2, tilemap = 3 };

struct AseCel {
    std::uint16_t layer = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t opacity = 255;
    std::int16_t zIndex = 0;
    AseCelKind kind = AseCelKind::compressed;
    std::uint16_t width = 0;  // pixels, or tiles for a tilemap
    std::uint16_t height = 0;
    Bytes pixels;                      // width x height pixels in the sprite's depth
    std::vector<std::uint32_t> tiles;  // tilemaps: width x height tile values
    std::uint16_t linkedFrame = 0;
};

struct AseTileset {
    std::uint32_t id = 0;
    std::uint16_t tileWidth = 1;
    std::uint16_t tileHeight = 1;
    std::uint32_t count = 1;  // tile 0 (empty) included
    Bytes pixels;             // the strip: count tiles one under the other
};

struct AseTag {
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    std::string name;
};

struct AseFrame {
    std::vector<AseCel> cels;
    // Whole chunks written after the cels (a palette change, an unknown chunk, ...).
    std::vector<Bytes> chunks;
};

enum class AsePaletteForm { newChunk, old8Bit, old6Bit, none };

struct AsepriteFixture {
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::uint16_t depth = 32;  // 32 RGBA, 16 grey, 8 indexed
    std::uint32_t flags = 1;   // 1: layer opacity valid
    std::uint8_t transparentIndex = 0;
    std::uint16_t colorCount = 0;  // the header's; 0: the palette's size
    std::vector<AseColor> palette;
    AsePaletteForm paletteForm = AsePaletteForm::newChunk;
    std::vector<AseTileset> tilesets;
    std::vector<AseLayer> layers;
    std::vector<AseTag> tags;
    std::vector<AseFrame> frames;
};

Bytes makeAseprite(const AsepriteFixture& fixture);
void writeAseprite(const std::filesystem::path& file, const AsepriteFixture& fixture);

// One chunk: its size, type and body.
Bytes aseChunk(std::uint16_t type, const Bytes& body);
// A palette chunk (0x2019) setting entries from `first` on, the palette `size` long.
Bytes asePaletteChunk(std::uint32_t size, std::uint32_t first, const std::vector<AseColor>& colors);

// Offsets in a file makeAseprite wrote: the first frame's header, its first chunk.
inline constexpr std::size_t kAseFirstFrame = 128;
inline constexpr std::size_t kAseFirstChunk = 128 + 16;

// Pixels of one color, `count` of them, in a depth's layout.
Bytes aseRgbaPixels(const std::vector<AseColor>& colors);
Bytes aseGreyPixels(const std::vector<std::array<std::uint8_t, 2>>& values);

}  // namespace zem::test
