// An Aseprite sprite and a PNG of its frames drawn and stacked top to bottom give the
// same run: for sprites of every colour mode with layers, groups, hidden and
// reference layers, background layers, clipped and linked cels, z-index, opacity,
// every blend mode, tilemaps with flips, and palettes in the new and both old chunks,
// in every mode (indexed, raw index, key by index or by color, halftone, 16/24/32
// bits, zoom, cell geometry, offsets, *Div). The sprite is written by the fixture
// writer, the PNG from the frames the case states pixel by pixel; both are converted
// in-process and compared: exit status, messages (apart from the file name), archive
// and symbol file (apart from the tag constants), byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/aseprite_blend_values.hpp"
#include "support/aseprite_fixture.hpp"
#include "support/compared_run.hpp"
#include "support/png_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

struct Mode {
    const char* name;
    std::string lines;
    bool indexedOnly;  // a true colour sheet fails here (as a true colour PNG does)
};

const std::vector<Mode>& modes() {
    static const std::vector<Mode> all = {
        {"indexed whole sheet", "", true},
        {"indexed cells", "%4,2\n", true},
        {"indexed zoom 2 offsets", "*Zoom 2\n%3+1,2+1\n*Offset 1,-1\n", true},
        {"raw index", "*R\n%4\n", true},
        {"key by index div", "*3\n%/2,/3\n*Div 1\n", true},
        {"key by color", "*[255,0,255]\n%2,3\n", true},
        {"halftone", "*Halftone\n%4\n", false},
        {"halftone key color zoom 3", "*Halftone\n*[255,0,255]\n*Zoom 3\n%6\n", false},
        {"16 bits key color", "*BPP 16\n*[255,0,255]\n%2\n", false},
        {"24 bits", "*BPP 24\n%/2\n", false},
        {"32 bits key color zoom 2", "*BPP 32\n*[255,0,255]\n*Zoom 2\n%8\n", false},
        {"32 bits key by index", "*BPP 32\n*0\n%3,2\n", false},
    };
    return all;
}

// The frames a case expects, stacked: `channels` bytes a pixel (4 RGBA, 2 grey and
// alpha, 1 index).
struct Sheet {
    std::uint32_t width = 0;
    std::uint32_t frameHeight = 0;
    std::uint32_t channels = 4;
    std::vector<std::uint8_t> pixels;

    Sheet(std::uint32_t w, std::uint32_t h, std::uint32_t frames, std::uint32_t c, std::uint8_t blank = 0)
        : width(w), frameHeight(h), channels(c), pixels(std::size_t{w} * h * frames * c, blank) {}

    std::uint8_t* at(std::uint32_t frame, std::uint32_t x, std::uint32_t y) {
        return pixels.data() + ((std::size_t{frame} * frameHeight + y) * width + x) * channels;
    }
    void set(std::uint32_t frame, std::uint32_t x, std::uint32_t y, const std::vector<std::uint8_t>& pixel) {
        std::copy(pixel.begin(), pixel.end(), at(frame, x, y));
    }
    // The pixels of an image of w x h put at (x0, y0) where `shows` says so, clipped.
    void paint(std::uint32_t frame, int x0, int y0, int w, int h, const Bytes& image,
               const std::function<bool(const std::uint8_t*)>& shows) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int cx = x0 + x;
                const int cy = y0 + y;
                const std::uint8_t* p = image.data() + (std::size_t(y) * w + x) * channels;
                if (cx >= 0 && cy >= 0 && cx < int(width) && cy < int(frameHeight) && shows(p)) {
                    std::copy(p, p + channels, at(frame, std::uint32_t(cx), std::uint32_t(cy)));
                }
            }
        }
    }
    void paintOpaque(std::uint32_t frame, int x0, int y0, int w, int h, const Bytes& image) {
        const std::uint32_t c = channels;
        paint(frame, x0, y0, w, h, image, [c](const std::uint8_t* p) { return p[c - 1] != 0; });
    }
};

struct Case {
    std::string name;
    AsepriteFixture sprite;
    PngFixture png;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

PngFixture pngOf(const Sheet& sheet, std::uint8_t colorType) {
    PngFixture png;
    png.width = sheet.width;
    png.height = static_cast<std::uint32_t>(sheet.pixels.size() / sheet.channels / sheet.width);
    png.colorType = colorType;
    png.bitDepth = 8;
    png.samples.assign(sheet.pixels.begin(), sheet.pixels.end());
    return png;
}

// The PNG of an indexed sprite's sheet: its palette, and its transparent index made
// transparent by tRNS.
PngFixture indexedPngOf(const Sheet& sheet, const AsepriteFixture& sprite) {
    PngFixture png = pngOf(sheet, 3);
    for (const AseColor& c : sprite.palette) {
        png.palette.push_back({c[0], c[1], c[2]});
    }
    png.paletteAlpha.assign(sprite.transparentIndex + 1U, 255);
    png.paletteAlpha[sprite.transparentIndex] = 0;
    return png;
}

AseCel cel(std::uint16_t layer, std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h, Bytes pixels,
           AseCelKind kind = AseCelKind::compressed) {
    AseCel c;
    c.layer = layer;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.pixels = std::move(pixels);
    c.kind = kind;
    return c;
}

// A cel that takes the pixels of the layer's cel in an earlier frame; its position is
// its own (the editor writes the linked cel's).
AseCel linked(std::uint16_t layer, std::uint16_t frame, std::int16_t x, std::int16_t y) {
    AseCel c;
    c.layer = layer;
    c.x = x;
    c.y = y;
    c.kind = AseCelKind::linked;
    c.linkedFrame = frame;
    return c;
}

AseLayer layer(std::string name, std::uint16_t flags = kAseVisible | kAseEditable, std::uint16_t level = 0,
               AseLayerType type = AseLayerType::image) {
    AseLayer l;
    l.name = std::move(name);
    l.flags = flags;
    l.childLevel = level;
    l.type = type;
    return l;
}

// w x h RGBA pixels: colour i is (i*41, 255-i*23, i*67) with alpha 255, and every
// pixel `clearEvery` (if not 0) the mask colour.
Bytes rgbaBlock(int w, int h, int seed, int clearEvery = 0) {
    std::vector<AseColor> colors;
    for (int i = 0; i < w * h; ++i) {
        const int v = i + seed * 7;
        const bool clear = clearEvery != 0 && i % clearEvery == 0;
        colors.push_back(clear ? AseColor{0, 0, 0, 0}
                               : AseColor{std::uint8_t(v * 41), std::uint8_t(255 - v * 23), std::uint8_t(v * 67), 255});
    }
    return aseRgbaPixels(colors);
}

Case layersAndClipping() {
    Case c{"rgba_layers_clipped_linked", {}, {}};
    AsepriteFixture& s = c.sprite;
    s.width = 6;
    s.height = 4;
    s.layers = {layer("back", kAseVisible | kAseEditable | kAseBackground), layer("top")};
    s.layers[0].opacity = 10;  // a background layer is opaque whatever it says
    s.tags = {{0, 1, "walk"}, {1, 1, "hit"}};
    const Bytes back = rgbaBlock(6, 4, 0);
    const Bytes top = rgbaBlock(3, 3, 5, 4);
    const Bytes top2 = rgbaBlock(3, 3, 9, 3);
    // Chunks the picture does not need, skipped by their size: user data, a colour
    // profile, a slice and one of a kind no editor writes.
    const std::vector<Bytes> skipped = {aseChunk(0x2020, {1, 0, 0, 0, 2, 0, 'h', 'i'}), aseChunk(0x2007, Bytes(16, 0)),
                                        aseChunk(0x2022, Bytes(40, 7)), aseChunk(0x7777, Bytes(5, 0xFF))};
    s.frames = {{{cel(0, 0, 0, 6, 4, back), cel(1, -1, 2, 3, 3, top)}, skipped},
                {{linked(0, 0, 0, 0), cel(1, 4, -1, 3, 3, top2, AseCelKind::raw)}, {}}};
    Sheet sheet(6, 4, 2, 4);
    for (std::uint32_t f = 0; f < 2; ++f) {
        sheet.paintOpaque(f, 0, 0, 6, 4, back);
    }
    sheet.paintOpaque(0, -1, 2, 3, 3, top);
    sheet.paintOpaque(1, 4, -1, 3, 3, top2);
    c.png = pngOf(sheet, 6);
    return c;
}

Case groupsAndHiddenLayers() {
    Case c{"rgba_groups_hidden_reference", {}, {}};
    AsepriteFixture& s = c.sprite;
    s.width = 4;
    s.height = 3;
    const std::uint16_t shown = kAseVisible | kAseEditable;
    s.layers = {layer("group", shown, 0, AseLayerType::group),
                layer("in group", shown, 1),
                layer("hidden group", kAseEditable, 0, AseLayerType::group),
                layer("in hidden group", shown, 1),
                layer("deeper", shown, 2),
                layer("hidden", kAseEditable),
                layer("reference", shown | kAseReference),
                layer("last", shown)};
    const Bytes a = rgbaBlock(4, 3, 1, 2);
    const Bytes b = rgbaBlock(4, 3, 2);
    const Bytes small = rgbaBlock(2, 2, 3);
    s.frames = {{{cel(1, 0, 0, 4, 3, a), cel(3, 0, 0, 4, 3, b), cel(4, 0, 0, 4, 3, b), cel(5, 0, 0, 4, 3, b),
                  cel(6, 0, 0, 4, 3, b), cel(7, 2, 1, 2, 2, small)},
                 {}}};
    Sheet sheet(4, 3, 1, 4);
    sheet.paintOpaque(0, 0, 0, 4, 3, a);
    sheet.paintOpaque(0, 2, 1, 2, 2, small);
    c.png = pngOf(sheet, 6);
    return c;
}

Case zIndex() {
    Case c{"rgba_z_index", {}, {}};
    AsepriteFixture& s = c.sprite;
    s.width = 3;
    s.height = 2;
    s.layers = {layer("a"), layer("b"), layer("c")};
    const Bytes a = rgbaBlock(2, 2, 1);
    const Bytes b = rgbaBlock(2, 1, 2);
    const Bytes cc = rgbaBlock(3, 2, 3);
    AseCel lowered = cel(2, 0, 0, 3, 2, cc);
    lowered.zIndex = -2;  // from the top to the bottom in this frame
    AseCel raised = cel(0, 1, 0, 2, 2, a);
    raised.zIndex = 1;  // above b: the same key as b, a larger z
    s.frames = {{{cel(0, 0, 0, 2, 2, a), cel(1, 1, 1, 2, 1, b), lowered}, {}},
                {{raised, cel(1, 1, 1, 2, 1, b), cel(2, 0, 0, 3, 2, cc)}, {}}};
    Sheet sheet(3, 2, 2, 4);
    sheet.paintOpaque(0, 0, 0, 3, 2, cc);
    sheet.paintOpaque(0, 0, 0, 2, 2, a);
    sheet.paintOpaque(0, 1, 1, 2, 1, b);
    sheet.paintOpaque(1, 1, 1, 2, 1, b);
    sheet.paintOpaque(1, 1, 0, 2, 2, a);
    sheet.paintOpaque(1, 0, 0, 3, 2, cc);
    c.png = pngOf(sheet, 6);
    return c;
}

// Frame m: a backdrop of the opaque and the half-transparent colour under a layer of
// mode m at opacity 230 (the layer's for even modes, the cel's for odd ones); in RGBA
// also the tie case, a layer of mode m at full opacity over the third pixel.
Case everyBlendMode(bool grey) {
    Case c{grey ? "grey_every_blend_mode" : "rgba_every_blend_mode", {}, {}};
    AsepriteFixture& s = c.sprite;
    s.width = grey ? 2 : 3;
    s.height = 1;
    s.depth = grey ? 16 : 32;
    s.layers.push_back(layer("backdrop"));
    Sheet sheet(s.width, 1, static_cast<std::uint32_t>(blendValues().size()), grey ? 2 : 4);
    for (const BlendValues& v : blendValues()) {
        const auto f = static_cast<std::uint32_t>(v.mode);
        const bool byLayer = v.mode % 2 == 0;
        AseLayer top = layer("mode " + std::to_string(v.mode));
        top.blendMode = static_cast<std::uint16_t>(v.mode);
        top.opacity = byLayer ? std::uint8_t(kBlendOpacity) : std::uint8_t{255};
        const auto topIndex = static_cast<std::uint16_t>(s.layers.size());
        s.layers.push_back(top);
        AseFrame frame;
        if (grey) {
            frame.cels.push_back(cel(0, 0, 0, 2, 1, aseGreyPixels({kBlendGreyOpaqueBackdrop, kBlendGreyHalfBackdrop})));
            frame.cels.push_back(cel(topIndex, 0, 0, 2, 1, aseGreyPixels({kBlendGreySource, kBlendGreySource})));
            sheet.set(f, 0, 0, {v.greyOverOpaque[0], v.greyOverOpaque[1]});
            sheet.set(f, 1, 0, {v.greyOverHalf[0], v.greyOverHalf[1]});
        } else {
            frame.cels.push_back(
                cel(0, 0, 0, 3, 1, aseRgbaPixels({kBlendOpaqueBackdrop, kBlendHalfBackdrop, kBlendTieBackdrop})));
            frame.cels.push_back(cel(topIndex, 0, 0, 2, 1, aseRgbaPixels({kBlendSource, kBlendSource})));
            sheet.set(f, 0, 0, {v.overOpaque.begin(), v.overOpaque.end()});
            sheet.set(f, 1, 0, {v.overHalf.begin(), v.overHalf.end()});
            sheet.set(f, 2, 0, {v.overTie.begin(), v.overTie.end()});
        }
        frame.cels.back().opacity = byLayer ? std::uint8_t{255} : std::uint8_t(kBlendOpacity);
        if (!grey) {
            AseLayer tie = layer("tie " + std::to_string(v.mode));
            tie.blendMode = static_cast<std::uint16_t>(v.mode);
            const auto tieIndex = static_cast<std::uint16_t>(s.layers.size());
            s.layers.push_back(tie);
            frame.cels.push_back(cel(tieIndex, 2, 0, 1, 1, aseRgbaPixels({kBlendTieSource})));
        }
        s.frames.push_back(frame);
    }
    c.png = pngOf(sheet, grey ? 4 : 6);
    return c;
}

Case translucentPixels() {
    Case c{"rgba_translucent_over_nothing", {}, {}};
    AsepriteFixture& s = c.sprite;
    s.width = 5;
    s.height = 1;
    s.layers = {layer("only")};
    const Bytes pixels =
        aseRgbaPixels({{10, 20, 30, 0}, {255, 0, 255, 127}, {40, 50, 60, 128}, {1, 2, 3, 255}, {0, 0, 0, 0}});
    s.frames = {{{cel(0, 0, 0, 5, 1, pixels)}, {}}};
    Sheet sheet(5, 1, 1, 4);
    std::copy(pixels.begin(), pixels.end(), sheet.pixels.begin());  // over nothing: as they are
    c.png = pngOf(sheet, 6);
    return c;
}

Case greyLayers() {
    Case c{"grey_layers_linked", {}, {}};
    AsepriteFixture& s = c.sprite;
    s.width = 3;
    s.height = 3;
    s.depth = 16;
    s.layers = {layer("under"), layer("over")};
    const Bytes under = aseGreyPixels({{10, 255}, {20, 255}, {30, 255}, {40, 255}, {0, 0}, {60, 255}});
    const Bytes over = aseGreyPixels({{200, 255}, {0, 0}, {210, 255}, {220, 255}});
    s.frames = {{{cel(0, 0, 1, 3, 2, under), cel(1, 1, 0, 2, 2, over, AseCelKind::raw)}, {}},
                {{linked(1, 0, 1, 0), cel(0, -1, -1, 3, 2, under)}, {}}};
    Sheet sheet(3, 3, 2, 2);
    sheet.paintOpaque(0, 0, 1, 3, 2, under);
    sheet.paintOpaque(0, 1, 0, 2, 2, over);
    sheet.paintOpaque(1, -1, -1, 3, 2, under);
    sheet.paintOpaque(1, 1, 0, 2, 2, over);
    c.png = pngOf(sheet, 4);
    return c;
}

std::vector<AseColor> sixColors() {
    // Each component v is (v6 << 2) | (v6 >> 4) of a 6-bit v6, so the 6-bit chunk keeps it.
    return {{0, 0, 0, 255},      {255, 130, 65, 255}, {65, 255, 130, 255},
            {130, 65, 255, 255}, {255, 255, 0, 255},  {4, 8, 12, 255}};
}

Case indexedSprite(AsePaletteForm form, const std::string& name) {
    Case c{name, {}, {}};
    AsepriteFixture& s = c.sprite;
    s.width = 5;
    s.height = 3;
    s.depth = 8;
    s.transparentIndex = 2;
    s.palette = sixColors();
    s.paletteForm = form;
    s.layers = {layer("background", kAseVisible | kAseEditable | kAseBackground), layer("hidden", kAseEditable),
                layer("top")};
    s.layers[2].blendMode = 1;  // modes and opacity do not apply to indices
    s.layers[2].opacity = 40;
    s.tags = {{1, 1, "second"}};
    const Bytes back = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2};
    const Bytes hidden = {4, 4, 4, 4};
    const Bytes top = {1, 2, 7, 3, 5, 2};  // 7 is past the palette
    s.frames = {{{cel(0, 0, 0, 5, 3, back), cel(1, 0, 0, 2, 2, hidden), cel(2, 3, 1, 3, 2, top)}, {}},
                {{cel(2, -1, 0, 3, 2, top, AseCelKind::raw)}, {}}};
    Sheet sheet(5, 3, 2, 1, 2);
    auto shows = [](const std::uint8_t* p) { return *p != 2 && *p < 6; };
    sheet.paint(0, 0, 0, 5, 3, back, shows);
    sheet.paint(0, 3, 1, 3, 2, top, shows);
    sheet.paint(1, -1, 0, 3, 2, top, shows);
    c.png = indexedPngOf(sheet, s);
    return c;
}

// An indexed sprite whose palette makes entries translucent (alpha below 128): their
// pixels are transparent as the transparent index's are, as a PNG's tRNS entries are,
// whose PNG carries the palette's alphas.
Case translucentPalette() {
    Case c{"indexed_translucent_palette_entries", {}, {}};
    AsepriteFixture& s = c.sprite;
    s.width = 4;
    s.height = 2;
    s.depth = 8;
    s.transparentIndex = 0;
    s.palette = sixColors();
    s.palette[2][3] = 0;
    s.palette[3][3] = 100;
    s.layers = {layer("only")};
    const Bytes pixels = {0, 1, 2, 3, 1, 2, 3, 4};
    s.frames = {{{cel(0, 0, 0, 4, 2, pixels)}, {}}};
    Sheet sheet(4, 2, 1, 1);
    sheet.paint(0, 0, 0, 4, 2, pixels, [](const std::uint8_t* p) { return *p != 0; });
    c.png = pngOf(sheet, 3);
    for (const AseColor& color : s.palette) {
        c.png.palette.push_back({color[0], color[1], color[2]});
        c.png.paletteAlpha.push_back(color[3]);
    }
    c.png.paletteAlpha[0] = 0;
    return c;
}

// A tileset of 2 x 2 tiles (0 empty) under a tilemap with every flip, an empty tile and
// one past the tileset, clipped at the left; an image layer below.
Case tilemap(bool indexed) {
    Case c{indexed ? "indexed_tilemap_flips" : "rgba_tilemap_flips", {}, {}};
    AsepriteFixture& s = c.sprite;
    s.width = 5;
    s.height = 4;
    const std::uint32_t ch = indexed ? 1 : 4;
    s.depth = indexed ? 8 : 32;
    if (indexed) {
        s.palette = sixColors();
        s.transparentIndex = 0;
    }
    auto px = [&](int i) -> Bytes {
        if (indexed) {
            return {std::uint8_t(i % 5 + 1)};
        }
        return aseRgbaPixels({{std::uint8_t(i * 30), std::uint8_t(200 - i * 20), std::uint8_t(i * 9), 255}});
    };
    Bytes strip(4 * ch, 0);  // tile 0, empty
    std::vector<Bytes> tile(8);
    for (int i = 0; i < 8; ++i) {
        tile[static_cast<std::size_t>(i)] = px(i);
        strip.insert(strip.end(), tile[static_cast<std::size_t>(i)].begin(), tile[static_cast<std::size_t>(i)].end());
    }
    s.tilesets = {{7, 2, 2, 3, strip}};
    AseLayer map = layer("map", kAseVisible | kAseEditable, 0, AseLayerType::tilemap);
    map.tilesetId = 7;
    s.layers = {layer("under"), map};
    const Bytes under = indexed ? Bytes(20, 5) : rgbaBlock(5, 4, 4, 3);
    AseCel tiles;
    tiles.layer = 1;
    tiles.x = -1;
    tiles.y = 0;
    tiles.kind = AseCelKind::tilemap;
    tiles.width = 3;
    tiles.height = 2;
    const std::uint32_t flipX = 0x80000000;
    const std::uint32_t flipY = 0x40000000;
    const std::uint32_t flipD = 0x20000000;
    tiles.tiles = {1, 2 | flipX, 1 | flipY, 0, 2 | flipD, 9};
    s.frames = {{{cel(0, 0, 0, 5, 4, under), tiles}, {}}};
    Sheet sheet(5, 4, 1, ch, indexed ? 0 : 0);
    sheet.paintOpaque(0, 0, 0, 5, 4, under);
    // Tile 1 is pixels 0-3 (a b / c d), tile 2 pixels 4-7 (e f / g h).
    auto put = [&](int x, int y, int i) {
        if (x >= 0 && x < 5 && y >= 0 && y < 4) {
            const Bytes& p = tile[static_cast<std::size_t>(i)];
            std::copy(p.begin(), p.end(), sheet.at(0, std::uint32_t(x), std::uint32_t(y)));
        }
    };
    // (0,0) tile 1 at x -1..0: a b / c d, only b and d show.
    put(0, 0, 1);
    put(0, 1, 3);
    // (1,0) tile 2 flipped across at x 1..2: f e / h g.
    put(1, 0, 5), put(2, 0, 4), put(1, 1, 7), put(2, 1, 6);
    // (2,0) tile 1 flipped down at x 3..4: c d / a b.
    put(3, 0, 2), put(4, 0, 3), put(3, 1, 0), put(4, 1, 1);
    // (0,1) empty; (1,1) tile 2 transposed at x 1..2, y 2..3: e g / f h; (2,1) past the tileset.
    put(1, 2, 4), put(2, 2, 6), put(1, 3, 5), put(2, 3, 7);
    c.png = indexed ? indexedPngOf(sheet, s) : pngOf(sheet, 6);
    return c;
}

std::vector<Case> cases() {
    return {layersAndClipping(),
            groupsAndHiddenLayers(),
            zIndex(),
            everyBlendMode(false),
            everyBlendMode(true),
            translucentPixels(),
            greyLayers(),
            indexedSprite(AsePaletteForm::newChunk, "indexed_new_palette"),
            indexedSprite(AsePaletteForm::old8Bit, "indexed_old_palette_8_bit"),
            indexedSprite(AsePaletteForm::old6Bit, "indexed_old_palette_6_bit"),
            translucentPalette(),
            tilemap(false),
            tilemap(true)};
}

// The lines of the sprite's tag constants, in the symbol file or the progress lines.
bool tagLine(const std::string& line, const AsepriteFixture& sprite) {
    for (const AseTag& tag : sprite.tags) {
        std::string name = tag.name;
        for (char& ch : name) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        for (const std::string& constant : {"ZEM_PIC_" + name + " ", "ZEM_PIC_" + name + "_COUNT "}) {
            if (line.find(constant) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

// `text` without the lines tagLine names (lines end in LF).
std::string withoutTagLines(const std::string& text, const AsepriteFixture& sprite) {
    std::string kept;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, next - start);
        if (!tagLine(line, sprite)) {
            kept += line;
        }
        start = next;
    }
    return kept;
}

std::string textOf(const std::optional<Bytes>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

class AsepriteEquivalence : public ::testing::TestWithParam<Case> {};

TEST_P(AsepriteEquivalence, SameRunAsThePngOfItsFramesInEveryMode) {
    const Case& c = GetParam();
    const bool trueColor = c.sprite.depth != 8;
    for (const Mode& mode : modes()) {
        for (const char* verbosity : {"-v1", "-v2"}) {
            SCOPED_TRACE(std::string(mode.name) + " " + verbosity);
            TempDir aseDir;
            TempDir pngDir;
            writeAseprite(aseDir / "pic.aseprite", c.sprite);
            writePng(pngDir / "pic.png", c.png);
            const ComparedRun fromAse =
                runForComparison(aseDir, mode.lines + "pic.aseprite\n", "pic.aseprite", "pic.png", verbosity);
            const ComparedRun fromPng =
                runForComparison(pngDir, mode.lines + "pic.png\n", "pic.png", "pic.png", verbosity);
            EXPECT_EQ(fromAse.status, fromPng.status);
            EXPECT_EQ(fromAse.status == 0, !(trueColor && mode.indexedOnly)) << fromAse.console;
            // A tag's progress line is a line of its own, taken out with its line end.
            EXPECT_EQ(withoutTagLines(fromAse.console, c.sprite), withoutTagLines(fromPng.console, c.sprite));
            EXPECT_TRUE(fromAse.archive == fromPng.archive) << "archives differ";
            EXPECT_EQ(fromAse.symbols.has_value(), fromPng.symbols.has_value());
            EXPECT_EQ(withoutTagLines(textOf(fromAse.symbols), c.sprite), textOf(fromPng.symbols));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySprite, AsepriteEquivalence, ::testing::ValuesIn(cases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace zem::test
