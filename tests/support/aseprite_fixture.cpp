/*
 * Turns an AsepriteFixture into the bytes of a sprite file, working from the inside out. Each
 * chunk's body is built first and wrapped by aseChunk, which needs the finished length; frameBytes
 * then puts a frame header before a frame's chunks, and headerBytes goes last because it stores
 * the size of the whole file. Values are written as the fixture gives them, without checking that
 * sizes, indices and pixel counts agree.
 */
#include "support/aseprite_fixture.hpp"

#include <zlib.h>

#include <stdexcept>

namespace zem::test {

namespace {

enum ChunkType : std::uint16_t {
    kOldPalette8 = 0x0004,
    kOldPalette6 = 0x000B,
    kLayerChunk = 0x2004,
    kCelChunk = 0x2005,
    kTagsChunk = 0x2018,
    kPaletteChunk = 0x2019,
    kTilesetChunk = 0x2023,
};

void put8(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
}

void putString(Bytes& out, const std::string& text) {
    put16(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void putZeros(Bytes& out, std::size_t count) {
    out.insert(out.end(), count, 0);
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

Bytes deflated(const Bytes& data) {
    // compressBound gives the worst-case size for the buffer; compress2 then overwrites size with
    // the length really used, which the resize below cuts to.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib compress failed");
    }
    out.resize(size);
    return out;
}

Bytes layerChunk(const AseLayer& layer) {
    Bytes body;
    put16(body, layer.flags);
    put16(body, static_cast<std::uint32_t>(layer.type));
    put16(body, layer.childLevel);
    put16(body, 0);
    put16(body, 0);
    put16(body, layer.blendMode);
    put8(body, layer.opacity);
    putZeros(body, 3);
    putString(body, layer.name);
    // The tileset id exists only in tilemap layers; in the other types the chunk ends with the
    // name.
    if (layer.type == AseLayerType::tilemap) {
        put32(body, layer.tilesetId);
    }
    return aseChunk(kLayerChunk, body);
}

Bytes celChunk(const AseCel& cel) {
    Bytes body;
    put16(body, cel.layer);
    // The casts keep the two's complement bits of signed fields, so an x of -1 is stored as
    // 0xFFFF.
    put16(body, static_cast<std::uint16_t>(cel.x));
    put16(body, static_cast<std::uint16_t>(cel.y));
    put8(body, cel.opacity);
    put16(body, static_cast<std::uint32_t>(cel.kind));
    put16(body, static_cast<std::uint16_t>(cel.zIndex));
    // The fields above take 11 bytes; these five bring the part common to all cel kinds to 16,
    // where the data of the kind starts.
    putZeros(body, 5);
    switch (cel.kind) {
        case AseCelKind::linked:
            // A linked cel stores just the frame it repeats, so its size and pixels in the fixture
            // are ignored.
            put16(body, cel.linkedFrame);
            break;
        case AseCelKind::raw:
            put16(body, cel.width);
            put16(body, cel.height);
            append(body, cel.pixels);
            break;
        case AseCelKind::compressed:
            put16(body, cel.width);
            put16(body, cel.height);
            append(body, deflated(cel.pixels));
            break;
        case AseCelKind::tilemap: {
            put16(body, cel.width);
            put16(body, cel.height);
            // Tile values are 32 bits wide. The four masks split them without overlap into the
            // tile id and the x, y and diagonal flips, so 0x80000003 is tile 3 flipped in x.
            put16(body, 32);
            put32(body, 0x1FFFFFFF);
            put32(body, 0x80000000);
            put32(body, 0x40000000);
            put32(body, 0x20000000);
            putZeros(body, 10);
            Bytes values;
            for (std::uint32_t tile : cel.tiles) {
                put32(values, tile);
            }
            append(body, deflated(values));
            break;
        }
    }
    return aseChunk(kCelChunk, body);
}

Bytes tilesetChunk(const AseTileset& tileset) {
    Bytes body;
    put32(body, tileset.id);
    put32(body, 2 | 4);  // tiles embedded, tile 0 empty
    put32(body, tileset.count);
    put16(body, tileset.tileWidth);
    put16(body, tileset.tileHeight);
    put16(body, 1);
    putZeros(body, 14);
    putString(body, "Tileset");
    const Bytes data = deflated(tileset.pixels);
    // The compressed length is stored ahead of the data here, whereas a compressed cel's data
    // simply runs to the end of its chunk.
    put32(body, static_cast<std::uint32_t>(data.size()));
    append(body, data);
    return aseChunk(kTilesetChunk, body);
}

Bytes tagsChunk(const std::vector<AseTag>& tags) {
    Bytes body;
    put16(body, static_cast<std::uint32_t>(tags.size()));
    putZeros(body, 8);
    // Only the frame range and the name come from the fixture; the other fields of a tag are zero.
    for (const AseTag& tag : tags) {
        put16(body, tag.from);
        put16(body, tag.to);
        put8(body, 0);
        put16(body, 0);
        putZeros(body, 6);
        put8(body, 0);
        put8(body, 0);
        put8(body, 0);
        put8(body, 0);
        putString(body, tag.name);
    }
    return aseChunk(kTagsChunk, body);
}

// Writes all colors as a single packet that skips no entries. Alpha is dropped, as these chunks
// hold three bytes per color.
Bytes oldPaletteChunk(const std::vector<AseColor>& colors, bool sixBits) {
    Bytes body;
    put16(body, 1);
    put8(body, 0);
    // The count is one byte in which 0 stands for 256, so a full palette of 256 colors is stored
    // as 0.
    put8(body, static_cast<std::uint32_t>(colors.size() & 0xFF));
    for (const AseColor& c : colors) {
        for (std::size_t i = 0; i < 3; ++i) {
            // The six-bit form holds components from 0 to 63: 255 becomes 63 and 200 becomes 50.
            put8(body, sixBits ? c[i] >> 2U : c[i]);
        }
    }
    return aseChunk(sixBits ? kOldPalette6 : kOldPalette8, body);
}

// An empty result means that no palette chunk is to be written. With the form none, the palette
// still supplies the header's color count.
Bytes paletteChunks(const AsepriteFixture& f) {
    if (f.palette.empty()) {
        return {};
    }
    switch (f.paletteForm) {
        case AsePaletteForm::newChunk:
            return asePaletteChunk(static_cast<std::uint32_t>(f.palette.size()), 0, f.palette);
        case AsePaletteForm::old8Bit:
            return oldPaletteChunk(f.palette, false);
        case AsePaletteForm::old6Bit:
            return oldPaletteChunk(f.palette, true);
        case AsePaletteForm::none:
            break;
    }
    return {};
}

Bytes frameBytes(const std::vector<Bytes>& chunks) {
    Bytes body;
    for (const Bytes& chunk : chunks) {
        append(body, chunk);
    }
    Bytes frame;
    // The frame size includes its own 16-byte header.
    put32(frame, static_cast<std::uint32_t>(16 + body.size()));
    put16(frame, 0xF1FA);
    // The 16-bit chunk count stops at 0xFFFF, while the 32-bit field further down holds the full
    // number.
    put16(frame, static_cast<std::uint32_t>(std::min<std::size_t>(chunks.size(), 0xFFFF)));
    put16(frame, 100);
    putZeros(frame, 2);
    put32(frame, static_cast<std::uint32_t>(chunks.size()));
    append(frame, body);
    return frame;
}

Bytes headerBytes(const AsepriteFixture& f, std::size_t fileSize) {
    Bytes head;
    put32(head, static_cast<std::uint32_t>(fileSize));
    put16(head, 0xA5E0);
    put16(head, static_cast<std::uint32_t>(f.frames.size()));
    put16(head, f.width);
    put16(head, f.height);
    put16(head, f.depth);
    put32(head, f.flags);
    put16(head, 100);
    putZeros(head, 8);
    put8(head, f.transparentIndex);
    putZeros(head, 3);
    // A colorCount of 0 selects the palette's size, so a differing header count has to be nonzero.
    put16(head, f.colorCount != 0 ? f.colorCount : static_cast<std::uint32_t>(f.palette.size()));
    put8(head, 1);
    put8(head, 1);
    putZeros(head, 4);
    put16(head, 16);
    put16(head, 16);
    // Fills the header to its fixed 128 bytes: 44 are written by now, so 84 zeros follow.
    // kAseFirstFrame relies on this length.
    putZeros(head, 128 - head.size());
    return head;
}

}  // namespace

Bytes aseChunk(std::uint16_t type, const Bytes& body) {
    Bytes chunk;
    // The size counts the chunk's own six bytes of size and type, so an empty body gives 6.
    put32(chunk, static_cast<std::uint32_t>(6 + body.size()));
    put16(chunk, type);
    append(chunk, body);
    return chunk;
}

Bytes asePaletteChunk(std::uint32_t size, std::uint32_t first, const std::vector<AseColor>& colors) {
    Bytes body;
    put32(body, size);
    put32(body, first);
    // The last index is inclusive: three colors from entry 4 on give 6. The list must not be
    // empty, or with first at 0 the index would wrap around.
    put32(body, first + static_cast<std::uint32_t>(colors.size()) - 1);
    putZeros(body, 8);
    for (const AseColor& c : colors) {
        put16(body, 0);
        body.insert(body.end(), c.begin(), c.end());
    }
    return aseChunk(kPaletteChunk, body);
}

Bytes makeAseprite(const AsepriteFixture& f) {
    Bytes frames;
    for (std::size_t i = 0; i < f.frames.size(); ++i) {
        std::vector<Bytes> chunks;
        // Palette, tilesets, layers and tags belong to the whole sprite and go into the first
        // frame, ahead of its cels. A fixture without frames therefore writes none of them.
        if (i == 0) {
            if (Bytes palette = paletteChunks(f); !palette.empty()) {
                chunks.push_back(palette);
            }
            for (const AseTileset& tileset : f.tilesets) {
                chunks.push_back(tilesetChunk(tileset));
            }
            for (const AseLayer& layer : f.layers) {
                chunks.push_back(layerChunk(layer));
            }
            if (!f.tags.empty()) {
                chunks.push_back(tagsChunk(f.tags));
            }
        }
        for (const AseCel& cel : f.frames[i].cels) {
            chunks.push_back(celChunk(cel));
        }
        // Ready-made chunks are copied unchanged, but they do count in the frame's size and chunk
        // number.
        chunks.insert(chunks.end(), f.frames[i].chunks.begin(), f.frames[i].chunks.end());
        append(frames, frameBytes(chunks));
    }
    Bytes file = headerBytes(f, 128 + frames.size());
    append(file, frames);
    return file;
}

void writeAseprite(const std::filesystem::path& file, const AsepriteFixture& fixture) {
    writeBytes(file, makeAseprite(fixture));
}

Bytes aseRgbaPixels(const std::vector<AseColor>& colors) {
    Bytes out;
    for (const AseColor& c : colors) {
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// Each pixel is two bytes, the grey value followed by its alpha.
Bytes aseGreyPixels(const std::vector<std::array<std::uint8_t, 2>>& values) {
    Bytes out;
    for (const auto& v : values) {
        out.push_back(v[0]);
        out.push_back(v[1]);
    }
    return out;
}

}  // namespace zem::test
