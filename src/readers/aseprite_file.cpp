// Reading an Aseprite file's frames and chunks into the sprite model: see
// aseprite_file.hpp. Each chunk body is read through a cursor bounded to the chunk;
// the frame loop always moves on by the declared sizes, which are checked first.
#include "readers/aseprite_file.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <unordered_map>

#include "platform/little_endian.hpp"
#include "readers/content_format.hpp"

namespace zem::aseprite {

namespace {

// Stands at byte 4 of a frame header. readFrame takes a frame with any other value there as
// holding no chunks.
constexpr std::uint16_t kFrameMagic = 0xF1FA;

// Only the types readChunk acts on. A chunk of any other type is stepped over by its declared
// size.
enum ChunkType : std::uint16_t {
    kOldPalette8 = 0x0004,
    kOldPalette6 = 0x000B,
    kOldPalette6Alias = 0x0011,
    kLayerChunk = 0x2004,
    kCelChunk = 0x2005,
    kTagsChunk = 0x2018,
    kPaletteChunk = 0x2019,
    kTilesetChunk = 0x2023,
};

enum HeaderFlags : std::uint32_t { kLayerOpacityValid = 1 };
enum LayerFlags : std::uint16_t { kVisible = 1, kBackground = 8, kReference = 64 };
enum TilesetFlags : std::uint32_t { kExternalTiles = 1, kEmbeddedTiles = 2, kEmptyTileZero = 4 };
enum CelType : std::uint16_t { kRawCel = 0, kLinkedCel = 1, kCompressedCel = 2, kTilemapCel = 3 };

// Counts the layer, position, opacity, type and z-index fields plus the padding after them;
// readCel skips what it does not read, so the pixel fields start right behind.
constexpr std::size_t kCelHeaderBytes = 16;
constexpr std::size_t kTilemapHeaderBytes = 32;
constexpr std::uint16_t kBitsPerTile = 32;
constexpr Rgba kOpaqueBlack{0, 0, 0, 255};

// Little-endian fields read from a span; reading past its end reads zeros and marks
// the cursor failed, so a body is checked once, after its fields are read.
class Cursor {
public:
    // Holds a view, not a copy: spans handed out by take() point into the same bytes and stay
    // valid after the cursor is gone.
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t left() const { return bytes_.size() - at_; }

    // Failure sticks: once a read does not fit, the position stays put and later reads fail too,
    // even small ones that would fit. A count of 0 on a good cursor gives an empty span without
    // failing, so callers that take variable lengths must ask ok(), not empty().
    std::span<const std::uint8_t> take(std::size_t count) {
        if (!ok_ || left() < count) {
            ok_ = false;
            return {};
        }
        const std::span<const std::uint8_t> taken = bytes_.subspan(at_, count);
        at_ += count;
        return taken;
    }
    void skip(std::size_t count) { take(count); }
    // Can be empty without failing, since it asks for exactly what is left.
    std::span<const std::uint8_t> rest() { return take(left()); }

    std::uint8_t u8() {
        const auto b = take(1);
        return b.empty() ? std::uint8_t{0} : b[0];
    }
    std::uint16_t u16() {
        const auto b = take(2);
        return b.empty() ? std::uint16_t{0} : loadLe16(b.data());
    }
    std::uint32_t u32() {
        const auto b = take(4);
        return b.empty() ? 0U : loadLe32(b.data());
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    // A 16-bit length, then that many bytes, with no terminator. A length past the end gives an
    // empty string and marks the cursor failed.
    std::string string() {
        const auto b = take(u16());
        return std::string(b.begin(), b.end());
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// What the chunks of the file read so far have set up.
class SpriteReader {
public:
    // Calls must come in this order: startPalette once, then for each frame from 0 upwards its
    // chunks through readChunk, then endFrame. Layers, tilesets and the palette carry over from
    // frame to frame, so a chunk can depend on the ones before it.
    SpriteReader(Sprite& sprite, std::uint32_t headerFlags) : sprite_(sprite), headerFlags_(headerFlags) {}

    Failure readChunk(std::uint16_t type, std::span<const std::uint8_t> body, std::size_t frame);
    void startPalette(std::uint32_t size);
    void endFrame(std::size_t frame);

private:
    Failure readLayer(Cursor& in);
    Failure readCel(Cursor& in, std::size_t frame);
    Failure readCelPixels(Cursor& in, std::uint16_t type, Cel& cel, std::size_t frame, bool& exists);
    Failure readTags(Cursor& in);
    Failure readPalette(Cursor& in);
    Failure readOldPalette(Cursor& in, bool sixBits);
    Failure readTileset(Cursor& in);
    void resizePalette(std::uint32_t size);
    std::int32_t parentOfNext(std::uint16_t childLevel) const;
    const Cel* celOf(std::size_t frame, std::uint16_t layer) const;
    void addCel(std::size_t frame, const Cel& cel);

    Sprite& sprite_;
    std::uint32_t headerFlags_;
    // Set by the first valid new palette chunk and not cleared again, so old palette chunks in
    // later frames are ignored as well.
    bool newPaletteSeen_ = false;
    // The palette as the chunks so far leave it. It is not reset between frames: a frame without
    // palette chunks keeps that of the frame before.
    std::array<Rgba, 256> palette_{};
    std::uint32_t paletteSize_ = 0;
    std::vector<std::int32_t> parents_;  // of each layer; -1: the top level
    // Grows in step with parents_ and sprite_.layers, one entry per layer; parentOfNext relies on
    // the last entries of all three being the same layer.
    std::vector<std::uint16_t> childLevels_;
    // Where the cel of each (frame, layer) is in its frame's list: found at once, however
    // many layers a frame has.
    std::unordered_map<std::uint64_t, std::size_t> cels_;
};

// The layer takes the low 16 bits and the frame the bits above, so no two pairs share a key: frame
// 2, layer 3 gives 0x20003.
std::uint64_t celKey(std::size_t frame, std::uint16_t layer) {
    return (std::uint64_t{frame} << 16U) | layer;
}

// Fills all 256 entries, not just the first `size`, which sets up the rule resizePalette keeps:
// whatever lies at or above the size is opaque black.
void SpriteReader::startPalette(std::uint32_t size) {
    palette_.fill(kOpaqueBlack);
    paletteSize_ = size;
}

// Entries at and above the size are kept opaque black, which is what growing the
// palette gives them.
void SpriteReader::resizePalette(std::uint32_t size) {
    // Runs only when shrinking. From 8 entries to 4 it blackens 4 to 7, so growing back to 8 does
    // not bring the old colours back. Sizes may go beyond 256, but entries are stored only up to
    // there.
    for (std::uint32_t i = size; i < std::min<std::uint32_t>(paletteSize_, 256); ++i) {
        palette_[i] = kOpaqueBlack;
    }
    paletteSize_ = size;
}

// Runs once per frame, after its last chunk, so both per-frame lists are indexed by frame number.
// Frame 0 must come first, as it sets the palette the others are compared with; its own change set
// is therefore empty.
void SpriteReader::endFrame(std::size_t frame) {
    if (frame == 0) {
        sprite_.palette = palette_;
        sprite_.paletteSize = paletteSize_;
    }
    PaletteChanges changes;
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgba now = palette_[i];
        const Rgba first = sprite_.palette[i];
        const bool present = i < paletteSize_;
        const bool wasPresent = i < sprite_.paletteSize;
        // An entry that appears or disappears counts as changed even if its colour is the same:
        // going from 4 entries to 6 sets bits 4 and 5 although both may be opaque black. A
        // difference in alpha alone is not counted.
        changes[i] = present != wasPresent || now.r != first.r || now.g != first.g || now.b != first.b;
    }
    sprite_.framePaletteSizes.push_back(paletteSize_);
    sprite_.framePaletteChanges.push_back(changes);
}

Failure SpriteReader::readChunk(std::uint16_t type, std::span<const std::uint8_t> body, std::size_t frame) {
    Cursor in(body);
    switch (type) {
        case kLayerChunk:
            return readLayer(in);
        case kCelChunk:
            return readCel(in, frame);
        case kTagsChunk:
            return readTags(in);
        case kPaletteChunk:
            return readPalette(in);
        case kOldPalette8:
            return readOldPalette(in, false);
        case kOldPalette6:
        case kOldPalette6Alias:
            return readOldPalette(in, true);
        case kTilesetChunk:
            return readTileset(in);
        default:
            return Failure::none;  // known or not, nothing the picture needs
    }
}

// The layer tree from child levels: a deeper level nests under the layer before (when
// it is a group), a shallower one climbs that many groups up.
std::int32_t SpriteReader::parentOfNext(std::uint16_t childLevel) const {
    if (sprite_.layers.empty()) {
        return -1;
    }
    const auto prev = static_cast<std::int32_t>(sprite_.layers.size() - 1);
    const std::uint16_t level = childLevels_.back();
    if (childLevel > level) {
        return sprite_.layers.back().type == LayerType::group ? prev : parents_.back();
    }
    std::int32_t parent = parents_.back();
    // Stops at the top level even if levels remain to climb, because stored levels may jump by
    // more than one and -1 is no index.
    for (std::uint32_t up = childLevel; up < level && parent >= 0; ++up) {
        parent = parents_[static_cast<std::size_t>(parent)];
    }
    return parent;
}

LayerType layerTypeOf(std::uint16_t stored) {
    switch (stored) {
        case 0:
            return LayerType::image;
        case 1:
            return LayerType::group;
        case 2:
            return LayerType::tilemap;
        default:
            return LayerType::unknown;
    }
}

// Adds a layer even when its type is unknown: cels name layers by position, so leaving one out
// would shift the ones after it.
Failure SpriteReader::readLayer(Cursor& in) {
    const std::uint16_t flags = in.u16();
    const std::uint16_t type = in.u16();
    const std::uint16_t childLevel = in.u16();
    in.skip(4);  // default width and height
    const std::uint16_t blend = in.u16();
    const std::uint8_t opacity = in.u8();
    in.skip(3);
    in.string();  // the name
    Layer layer;
    layer.type = layerTypeOf(type);
    if (layer.type == LayerType::tilemap) {
        // Looks only among tilesets already read. Without a match the index equals the list's size
        // and must not be used; hasTileset says so, and drawnLayerType then rejects the layer's
        // cels.
        const std::uint32_t tilesetId = in.u32();
        const auto found = std::find_if(sprite_.tilesets.begin(), sprite_.tilesets.end(),
                                        [&](const Tileset& t) { return t.id == tilesetId; });
        layer.hasTileset = found != sprite_.tilesets.end();
        layer.tileset = static_cast<std::uint32_t>(found - sprite_.tilesets.begin());
    }
    if (!in.ok()) {
        return Failure::badChunk;
    }
    layer.background = (flags & kBackground) != 0;
    layer.reference = (flags & kReference) != 0;
    layer.blend = layer.background ? BlendMode::normal : blendModeOf(blend);
    // The condition is the whole `||` expression: a background layer, or a header without the
    // flag, gives 255, and only otherwise does the stored opacity count.
    layer.opacity = layer.background || (headerFlags_ & kLayerOpacityValid) == 0 ? std::uint8_t{255} : opacity;
    const std::int32_t parent = parentOfNext(childLevel);
    // One look at the parent is enough: it was added earlier, and its own `shown` already takes in
    // every group above it.
    const bool parentShown = parent < 0 || sprite_.layers[static_cast<std::size_t>(parent)].shown;
    layer.shown = parentShown && (flags & kVisible) != 0;
    sprite_.layers.push_back(layer);
    parents_.push_back(parent);
    childLevels_.push_back(childLevel);
    return Failure::none;
}

// The pointer goes into a frame's cel list and is lost when that list grows, so use it before the
// next addCel for the same frame.
const Cel* SpriteReader::celOf(std::size_t frame, std::uint16_t layer) const {
    const auto found = cels_.find(celKey(frame, layer));
    return found == cels_.end() ? nullptr : &sprite_.frames[frame][found->second];
}

void SpriteReader::addCel(std::size_t frame, const Cel& cel) {
    // The size before the push is the index the cel is about to get, so this must come before
    // push_back.
    cels_.emplace(celKey(frame, cel.layer), sprite_.frames[frame].size());
    sprite_.frames[frame].push_back(cel);
}

// A cel's pixels by its type; `exists` false when there is no cel after all (no
// pixels, a link to nothing, a tile depth other than 32 bits, an unknown type).
Failure SpriteReader::readCelPixels(Cursor& in, std::uint16_t type, Cel& cel, std::size_t frame, bool& exists) {
    CelPixels& pixels = cel.pixels;
    exists = false;
    switch (type) {
        case kLinkedCel: {
            const std::uint16_t linked = in.u16();
            // Links go only to earlier frames, whose lists are complete. The source's pixels were
            // settled when it was read, so chains need no following: if frame 1 links to 0 and
            // frame 2 to 1, frame 2 gets frame 0's pixels. Only the description and its span are
            // copied.
            const Cel* source = linked < frame ? celOf(linked, cel.layer) : nullptr;
            if (source != nullptr) {
                pixels = source->pixels;
                exists = true;
            }
            return in.ok() ? Failure::none : Failure::badChunk;
        }
        case kRawCel:
        case kCompressedCel: {
            pixels.kind = type == kRawCel ? CelKind::rawImage : CelKind::compressedImage;
            pixels.width = in.u16();
            pixels.height = in.u16();
            const std::size_t raw =
                std::size_t{pixels.width} * pixels.height * bytesPerPixel(sprite_.depth);  // below 2^35
            // Raw pixels must be there in full: 10 by 4 in 32-bit colour takes 160 bytes, and
            // fewer fail the chunk. A compressed stream has no stored length, so it is the rest of
            // the body, and its inflated size is not checked here.
            pixels.data = type == kRawCel ? in.take(raw) : in.rest();
            exists = pixels.width > 0 && pixels.height > 0;
            return in.ok() ? Failure::none : Failure::badChunk;
        }
        case kTilemapCel: {
            pixels.kind = CelKind::compressedTilemap;
            pixels.width = in.u16();
            pixels.height = in.u16();
            const std::uint16_t bits = in.u16();
            pixels.idMask = in.u32();
            pixels.xFlipMask = in.u32();
            pixels.yFlipMask = in.u32();
            pixels.diagonalMask = in.u32();
            // The fields above take 22 bytes (three of 2 and four of 4), which leaves 10 to skip
            // before the tiles.
            in.skip(kTilemapHeaderBytes - 22);
            pixels.data = in.rest();
            exists = bits == kBitsPerTile && pixels.width > 0 && pixels.height > 0;
            return in.ok() ? Failure::none : Failure::badChunk;
        }
        default:
            return Failure::none;
    }
}

bool drawnLayerType(const Layer& layer) {
    return layer.type == LayerType::image || (layer.type == LayerType::tilemap && layer.hasTileset);
}

// Reads the common header, turns away cels that would not be drawn, then reads the pixels by type.
// A cel that is turned away is not an error, and its pixel fields are not looked at.
Failure SpriteReader::readCel(Cursor& in, std::size_t frame) {
    Cel cel;
    cel.layer = in.u16();
    cel.x = in.i16();
    cel.y = in.i16();
    cel.opacity = in.u8();
    const std::uint16_t type = in.u16();
    cel.zIndex = in.i16();
    // The six fields above take 11 bytes, so 5 remain of the 16.
    in.skip(kCelHeaderBytes - 11);
    if (!in.ok()) {
        return Failure::badChunk;
    }
    // The range test must come first, as the layer is indexed right after it. The first cel kept
    // for a layer in a frame wins; one without pixels is never registered, so a later one can
    // still take its place.
    if (cel.layer >= sprite_.layers.size() || !drawnLayerType(sprite_.layers[cel.layer]) ||
        celOf(frame, cel.layer) != nullptr) {
        return Failure::none;  // a cel of a group or of no layer, or a second one: not drawn
    }
    bool exists = false;
    if (Failure read = readCelPixels(in, type, cel, frame, exists); read != Failure::none) {
        return read;
    }
    const bool tilemapLayer = sprite_.layers[cel.layer].type == LayerType::tilemap;
    // Kind and layer must agree: tiles only on a tilemap layer, images only on an image layer. A
    // mismatch drops the cel without failing the file.
    if (exists && tilemapLayer == (cel.pixels.kind == CelKind::compressedTilemap)) {
        addCel(frame, cel);
    }
    return Failure::none;
}

Failure SpriteReader::readTags(Cursor& in) {
    const std::uint16_t count = in.u16();
    in.skip(8);
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
        Tag tag;
        tag.from = in.u16();
        tag.to = in.u16();
        in.skip(13);  // direction, repeat, reserved, colour
        tag.name = in.string();
        // A tag whose frames are not all in the sprite names no patterns.
        if (in.ok() && tag.from <= tag.to && tag.to < sprite_.frameCount) {
            sprite_.tags.push_back(std::move(tag));
        }
    }
    return in.ok() ? Failure::none : Failure::badChunk;
}

Failure SpriteReader::readPalette(Cursor& in) {
    const std::uint32_t size = in.u32();
    const std::uint32_t from = in.u32();
    const std::uint32_t to = in.u32();
    in.skip(8);
    // The bound on `to` also keeps `to + 1` and the loop below from wrapping.
    if (!in.ok() || from > to || to >= kMaxPaletteSize || size > kMaxPaletteSize) {
        return Failure::badChunk;
    }
    newPaletteSeen_ = true;
    // A size of 0 leaves the current size alone. The range can still grow it: size 4 with entries
    // 0 to 7 ends at 8.
    if (size > 0) {
        resizePalette(size);
    }
    if (to >= paletteSize_) {
        resizePalette(to + 1);
    }
    for (std::uint32_t i = from; i <= to && in.ok(); ++i) {
        const std::uint16_t flags = in.u16();
        const auto rgba = in.take(4);
        if ((flags & 1) != 0) {
            in.string();
        }
        // Entries from 256 up are read, to keep the cursor in place, but not stored. After a
        // failed take `rgba` is empty, so ok() must be tested before it is indexed.
        if (in.ok() && i < 256) {
            palette_[i] = {rgba[0], rgba[1], rgba[2], rgba[3]};
        }
    }
    return in.ok() ? Failure::none : Failure::badChunk;
}

// Repeats the top two bits at the bottom so that the 0 to 63 range fills 0 to 255: 63 gives 252 +
// 3 = 255, and 32 gives 128 + 2 = 130.
std::uint8_t widenSixBits(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 2U) | (v >> 4U));
}

Failure SpriteReader::readOldPalette(Cursor& in, bool sixBits) {
    if (newPaletteSeen_) {
        return Failure::none;  // the new palette chunk wins
    }
    const std::uint16_t packets = in.u16();
    std::uint32_t start = 0;
    for (std::uint16_t p = 0; p < packets && in.ok(); ++p) {
        start += in.u8();
        const std::uint32_t stored = in.u8();
        // A stored 0 stands for 256, which a byte cannot hold; such a packet takes 768 bytes of
        // colours.
        const std::uint32_t count = stored == 0 ? 256 : stored;
        const auto rgb = in.take(3 * std::size_t{count});
        // The whole packet was taken above, so stopping at entry 256 still leaves the cursor at
        // the next packet.
        for (std::uint32_t k = 0; in.ok() && k < count && start + k < 256; ++k) {
            const std::uint8_t* c = rgb.data() + 3 * k;
            palette_[start + k] = sixBits ? Rgba{widenSixBits(c[0]), widenSixBits(c[1]), widenSixBits(c[2]), 255}
                                          : Rgba{c[0], c[1], c[2], 255};
            if (start + k >= paletteSize_) {
                // Grows to just past the entry written, which therefore keeps its colour. With 4
                // entries and a packet starting at 6, the size becomes 7 and entries 4 and 5 stay
                // opaque black.
                resizePalette(start + k + 1);
            }
        }
    }
    return in.ok() ? Failure::none : Failure::badChunk;
}

Failure SpriteReader::readTileset(Cursor& in) {
    Tileset tileset;
    tileset.id = in.u32();
    const std::uint32_t flags = in.u32();
    tileset.count = in.u32();
    tileset.tileWidth = in.u16();
    tileset.tileHeight = in.u16();
    in.skip(16);  // base index, reserved
    in.string();
    if ((flags & kExternalTiles) != 0) {
        in.skip(8);
    }
    if ((flags & kEmbeddedTiles) != 0) {
        // The length is read first, then that many bytes; one larger than the chunk's remainder
        // fails the cursor. The stream is kept as it is, not compared with the tile count.
        tileset.data = in.take(in.u32());
    }
    if (!in.ok()) {
        return Failure::badChunk;
    }
    tileset.emptyIsZero = (flags & kEmptyTileZero) != 0;
    const bool known = std::any_of(sprite_.tilesets.begin(), sprite_.tilesets.end(),
                                   [&](const Tileset& t) { return t.id == tileset.id; });
    // Only tiles held in the file make a tileset; a second one of the same ID is not taken.
    if ((flags & kEmbeddedTiles) != 0 && !known && tileset.count > 0 && tileset.tileWidth > 0 &&
        tileset.tileHeight > 0) {
        sprite_.tilesets.push_back(tileset);
    }
    return Failure::none;
}

// The header's checks, in order: the magic, the colour depth, the sizes.
Failure readHeader(std::span<const std::uint8_t> bytes, Sprite& sprite, std::uint32_t& flags,
                   std::uint32_t& paletteSize) {
    if (!startsLikeAseprite(bytes)) {
        return Failure::notAseprite;
    }
    if (bytes.size() < kHeaderBytes) {
        return Failure::truncated;
    }
    // Only the first 34 of these 128 bytes are read, so the cursor cannot fail and ok() is not
    // asked.
    Cursor in(bytes.first(kHeaderBytes));
    in.skip(6);
    sprite.frameCount = in.u16();
    sprite.width = in.u16();
    sprite.height = in.u16();
    const std::uint16_t depth = in.u16();
    flags = in.u32();
    in.skip(10);
    sprite.transparentIndex = in.u8();
    in.skip(3);
    const std::uint16_t colors = in.u16();
    // A stored count of 0 means 256 colours.
    paletteSize = colors == 0 ? 256 : colors;
    if (depth != 8 && depth != 16 && depth != 32) {
        return Failure::unsupportedDepth;
    }
    sprite.depth = static_cast<Depth>(depth);
    if (sprite.depth != Depth::indexed) {
        sprite.transparentIndex = 0;
    }
    if (sprite.frameCount == 0 || sprite.width == 0 || sprite.height == 0) {
        return Failure::badHeader;
    }
    // Widened before multiplying, since two 16-bit values can exceed 32 signed bits: 40000 frames
    // of 60000 rows make 2,400,000,000, above the limit of 2,147,483,647.
    const std::uint64_t sheetRows = std::uint64_t{sprite.frameCount} * sprite.height;
    if (sheetRows > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return Failure::tooLarge;
    }
    return Failure::none;
}

// The chunks of one frame, from `start` (its header) to `end`.
Failure readFrame(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end, std::size_t frame,
                  SpriteReader& reader) {
    // Needs a full frame header between `start` and `end`, and `end` within the bytes; parseSprite
    // checks both before the call.
    const std::uint8_t* head = bytes.data() + start;
    if (loadLe16(head + 4) != kFrameMagic) {
        return Failure::none;  // not a frame the editor would read: an empty one
    }
    const std::uint32_t oldCount = loadLe16(head + 6);
    const std::uint32_t newCount = loadLe32(head + 12);
    // The 32-bit count is used when set, otherwise the older 16-bit one.
    const std::uint32_t chunks = newCount != 0 ? newCount : oldCount;
    std::size_t at = start + kFrameHeaderBytes;
    // A count larger than the chunks present is no error: the loop also ends when fewer than 6
    // bytes are left. In a 40-byte frame, the 16-byte header and a 20-byte chunk leave 4, which
    // are ignored.
    for (std::uint32_t c = 0; c < chunks && end - at >= kChunkHeaderBytes; ++c) {
        const std::uint32_t size = loadLe32(bytes.data() + at);
        // The lower bound keeps the body's length from wrapping below zero and makes every step
        // move on; the upper one keeps `end - at` from wrapping.
        if (size < kChunkHeaderBytes || size > end - at) {
            return Failure::badChunkSize;
        }
        const std::uint16_t type = loadLe16(bytes.data() + at + 4);
        const auto body = bytes.subspan(at + kChunkHeaderBytes, size - kChunkHeaderBytes);
        if (Failure read = reader.readChunk(type, body, frame); read != Failure::none) {
            return read;
        }
        at += size;
    }
    return Failure::none;
}

}  // namespace

bool startsLikeAseprite(std::span<const std::uint8_t> start) {
    // Six bytes reach just past the two-byte magic. A shorter input is therefore reported as not
    // Aseprite, not as truncated.
    return start.size() >= 6 && loadLe16(start.data() + kAsepriteMagicOffset) == kAsepriteMagic;
}

// On failure the sprite keeps whatever was read up to then, so use it only after Failure::none.
// The bytes must outlive it, as its cels and tilesets hold spans into them.
Failure parseSprite(std::span<const std::uint8_t> bytes, Sprite& sprite) {
    sprite = Sprite{};
    std::uint32_t flags = 0;
    std::uint32_t paletteSize = 0;
    if (Failure header = readHeader(bytes, sprite, flags, paletteSize); header != Failure::none) {
        return header;
    }
    SpriteReader reader(sprite, flags);
    reader.startPalette(paletteSize);
    // Makes every frame's list up front, since cels are added by frame number; a frame without
    // cels keeps an empty one.
    sprite.frames.resize(sprite.frameCount);
    std::size_t at = kHeaderBytes;
    for (std::size_t frame = 0; frame < sprite.frameCount; ++frame) {
        // `at` never passes the end of the bytes: the header check ensured the first 128, and each
        // size is checked before it is added. The subtraction therefore cannot wrap.
        if (bytes.size() - at < kFrameHeaderBytes) {
            return Failure::truncated;
        }
        const std::uint32_t size = loadLe32(bytes.data() + at);
        if (size < kFrameHeaderBytes) {
            return Failure::badChunkSize;
        }
        if (size > bytes.size() - at) {
            return Failure::truncated;
        }
        if (Failure read = readFrame(bytes, at, at + size, frame, reader); read != Failure::none) {
            return read;
        }
        reader.endFrame(frame);
        // Moves by the declared size, wherever the chunks ended, so leftover bytes in a frame do
        // not shift the next one.
        at += size;
    }
    return Failure::none;
}

}  // namespace zem::aseprite
