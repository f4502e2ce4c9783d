// The pixel arithmetic of an Aseprite sprite's frames: the integer helpers, the
// normal source-over of straight-alpha pixels, the nineteen blend modes with the
// editor's default ("new") way of combining a mode's colour with alpha and opacity,
// for RGBA pixels (red, green, blue, alpha bytes) and grey pixels (value, alpha).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zem::aseprite {

// The blend modes as a layer chunk stores them; any other stored value is normal.
enum class BlendMode : std::uint8_t {
    normal = 0,
    multiply,
    screen,
    overlay,
    darken,
    lighten,
    colorDodge,
    colorBurn,
    hardLight,
    softLight,
    difference,
    exclusion,
    hue,
    saturation,
    color,
    luminosity,
    addition,
    subtract,
    divide,
};

BlendMode blendModeOf(std::uint16_t stored);

// round(a * b / 255) for a, b in 0..255.
constexpr int mul8(int a, int b) {
    const int t = a * b + 128;
    return ((t >> 8) + t) >> 8;
}

// The same formula for a signed d in -255..255 (arithmetic shifts).
constexpr int mulSigned(int d, int k) {
    const int t = d * k + 128;
    return ((t >> 8) + t) >> 8;
}

// round(255 * a / b) for b > 0.
constexpr int div8(int a, int b) {
    return (a * 255 + b / 2) / b;
}

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct GreyA {
    std::uint8_t v = 0;
    std::uint8_t a = 0;
    friend bool operator==(const GreyA&, const GreyA&) = default;
};

// Source over backdrop `b` at opacity `op`; the mask colour (all zero) leaves `b`.
Rgba blendNormal(Rgba b, Rgba s, int op);
GreyA blendNormal(GreyA b, GreyA s, int op);
// Any mode, combined as the editor does by default.
Rgba blendPixel(Rgba b, Rgba s, int op, BlendMode mode);
GreyA blendPixel(GreyA b, GreyA s, int op, BlendMode mode);

// `count` source pixels blended onto as many canvas pixels, both in the sprite's
// pixel layout: 4 bytes (RGBA) or 2 bytes (grey, alpha).
void blendRgbaRow(std::uint8_t* canvas, const std::uint8_t* source, std::size_t count, int op, BlendMode mode);
void blendGreyRow(std::uint8_t* canvas, const std::uint8_t* source, std::size_t count, int op, BlendMode mode);
// Indexed pixels: every index but the transparent one, and below the palette size,
// replaces the canvas's.
void drawIndexRow(std::uint8_t* canvas, const std::uint8_t* source, std::size_t count, std::uint32_t transparentIndex,
                  std::uint32_t paletteSize);

// A frame's picture while it is drawn: width x height pixels of `pixelBytes` (4 RGBA,
// 2 grey, 1 index), rows top to bottom.
struct Canvas {
    std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelBytes = 0;
};

// How the pixels of one cel go onto the canvas.
struct RowPainter {
    std::uint32_t pixelBytes = 4;  // 4 RGBA, 2 grey, 1 index
    int opacity = 255;             // the cel's opacity times its layer's
    BlendMode mode = BlendMode::normal;
    std::uint32_t transparentIndex = 0;  // indexed sprites
    std::uint32_t paletteSize = 0;

    void paint(std::uint8_t* canvas, const std::uint8_t* source, std::size_t count) const;
};

// One row of `width` source pixels whose first pixel falls on canvas pixel (x, y),
// clipped to the canvas.
void paintClippedRow(const Canvas& canvas, const RowPainter& painter, const std::uint8_t* row, std::uint32_t width,
                     std::int64_t x, std::int64_t y);

}  // namespace zem::aseprite
