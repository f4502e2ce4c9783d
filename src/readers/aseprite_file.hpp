// The structure of an Aseprite sprite file (.aseprite, .ase): the header, the frames
// and their chunks, read into a model of the sprite that points into the file's bytes
// (cel and tileset pixels stay compressed until a frame is drawn).
//
// Every field is checked before it is used: the header's magic and colour depth, each
// frame's size against the file, each chunk's size against its frame, each chunk's
// fields against its size. What is read: layers (their tree, visibility, blend mode,
// opacity), cels (raw, linked, compressed image and compressed tilemap), palettes
// (new and both old chunks, over the frames), tilesets with embedded tiles, tags.
// What is skipped by its size: cel extra, colour profile, external files, mask, path,
// user data, slices, unknown chunks.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "readers/aseprite_blend.hpp"

namespace zem::aseprite {

// Why a file could not be read.
enum class Failure : std::uint8_t {
    none,
    notAseprite,       // no Aseprite header magic
    badHeader,         // no frames, or a zero width or height
    truncated,         // the file ends before a frame it announces
    badChunkSize,      // a frame or chunk size that does not fit what holds it
    badChunk,          // a chunk's fields do not fit its size, or are not valid
    unsupportedDepth,  // a colour depth other than 8, 16 and 32
    badCompressed,     // compressed pixels that do not inflate to their size
    tooLarge,          // the sheet of the frames is beyond the image limits
    outOfMemory,       // beyond the run's memory budget
};

// The colour depths, as the header stores them.
enum class Depth : std::uint8_t { indexed = 8, grey = 16, rgba = 32 };

constexpr std::uint32_t bytesPerPixel(Depth depth) {
    return static_cast<std::uint32_t>(depth) / 8;
}

// The largest palette the reader takes (indexed pixels reach only 0..255).
inline constexpr std::uint32_t kMaxPaletteSize = 65536;
inline constexpr std::size_t kHeaderBytes = 128;
inline constexpr std::size_t kFrameHeaderBytes = 16;
inline constexpr std::size_t kChunkHeaderBytes = 6;

enum class LayerType : std::uint8_t { image, group, tilemap, unknown };

struct Layer {
    LayerType type = LayerType::unknown;
    BlendMode blend = BlendMode::normal;
    std::uint8_t opacity = 255;  // effective: 255 unless the header says it is valid
    bool background = false;
    bool shown = false;         // visible, and every group above it visible
    bool reference = false;     // an editor overlay, not part of the picture
    std::uint32_t tileset = 0;  // tilemap layers: index into Sprite::tilesets
    bool hasTileset = false;
};

enum class CelKind : std::uint8_t { rawImage, compressedImage, compressedTilemap };

// The pixels of a cel as stored: raw pixels, or a zlib stream.
struct CelPixels {
    CelKind kind = CelKind::rawImage;
    std::uint16_t width = 0;  // pixels, or tiles for a tilemap
    std::uint16_t height = 0;
    std::span<const std::uint8_t> data;
    // Tilemaps: how a tile value splits into its tile and flips.
    std::uint32_t idMask = 0;
    std::uint32_t xFlipMask = 0;
    std::uint32_t yFlipMask = 0;
    std::uint32_t diagonalMask = 0;
};

struct Cel {
    std::uint16_t layer = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t opacity = 255;
    std::int16_t zIndex = 0;
    CelPixels pixels;  // a linked cel's are those of the cel it links to
};

struct Tileset {
    std::uint32_t id = 0;
    std::uint32_t count = 0;  // tiles, the empty tile 0 included
    std::uint16_t tileWidth = 0;
    std::uint16_t tileHeight = 0;
    bool emptyIsZero = true;             // false: the empty tile is 0xFFFFFFFF (early files)
    std::span<const std::uint8_t> data;  // the zlib stream of the tile strip
};

struct Tag {
    std::uint16_t from = 0;  // frames, inclusive
    std::uint16_t to = 0;
    std::string name;
};

// Palette entries of the frames after the first that differ from the first's.
using PaletteChanges = std::bitset<256>;

struct Sprite {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t frameCount = 0;
    Depth depth = Depth::rgba;
    std::uint8_t transparentIndex = 0;  // indexed sprites only
    std::vector<Layer> layers;
    std::vector<std::vector<Cel>> frames;  // the cels of each frame, at most one per layer
    std::vector<Tileset> tilesets;
    std::vector<Tag> tags;
    // The palette in force at the first frame (red, green, blue, alpha) and its size,
    // then for every frame its palette's size and the entries below 256 that differ
    // from the first frame's.
    std::array<Rgba, 256> palette{};
    std::uint32_t paletteSize = 0;
    std::vector<std::uint32_t> framePaletteSizes;
    std::vector<PaletteChanges> framePaletteChanges;
};

// Reads the whole file in `bytes` (which the sprite then points into).
Failure parseSprite(std::span<const std::uint8_t> bytes, Sprite& sprite);

// True when the bytes begin like an Aseprite file (its header magic at offset 4).
bool startsLikeAseprite(std::span<const std::uint8_t> start);

}  // namespace zem::aseprite
