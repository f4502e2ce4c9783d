// The blend arithmetic of Aseprite frames, integer for integer as the editor flattens
// them: see aseprite_blend.hpp.
#include "readers/aseprite_blend.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zem::aseprite {

namespace {

// Blends rows of source pixels into a canvas in place, so the order in which rows are painted
// decides what lies on top. A row enters through paintClippedRow, which trims it to the canvas and
// hands it to RowPainter::paint; that picks the row function for the pixel size. For colour and
// grey pixels the row function calls blendPixel, which mixes a plain blendNormal result with one
// made from the mode's colour. Indexed pixels are copied or skipped, without arithmetic. Nothing
// is kept between calls, and the exact rounding of each step is part of the result.
constexpr int kModeCount = 19;

std::uint8_t byte(int value) {
    return static_cast<std::uint8_t>(value);
}

// ---- separable modes, per channel in 0..255 -------------------------------------

int hardLightChannel(int b, int s) {
    // The two halves are a multiply with 2s and a screen with 2s - 255, so both operands stay
    // within 0..255 for mul8. For b = 100, s = 200: s2 = 145, mul8 gives 57, and the result is
    // 188.
    if (s < 128) {
        return mul8(b, 2 * s);
    }
    const int s2 = 2 * s - 255;
    return b + s2 - mul8(b, s2);
}

int softLightChannel(int b8, int s8) {
    const double b = b8 / 255.0;
    const double s = s8 / 255.0;
    double r = 0;
    if (s <= 0.5) {
        r = b - (1.0 - 2.0 * s) * b * (1.0 - b);
    } else {
        // The polynomial and the square root meet at b = 0.25, where both give 0.5.
        const double d = b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : std::sqrt(b);
        r = b + (2.0 * s - 1.0) * (d - b);
    }
    // Rounds to the nearest integer, unlike channelByte, which truncates.
    return static_cast<int>(std::floor(r * 255.0 + 0.5));
}

int colorDodgeChannel(int b, int s) {
    // A black backdrop stays black even under s = 255, so this test must come first. After it, b
    // >= inverse also catches inverse = 0, which keeps div8 from dividing by zero. For b = 100, s
    // = 100: inverse is 155 and the result 165.
    if (b == 0) {
        return 0;
    }
    const int inverse = 255 - s;
    return b >= inverse ? 255 : div8(b, inverse);
}

int colorBurnChannel(int b, int s) {
    // The mirror of the dodge: a white backdrop stays white even under s = 0, and inverse >= s
    // then catches s = 0 before div8 could divide by it. For b = 200, s = 100: div8(55, 100) is
    // 140, giving 115.
    if (b == 255) {
        return 255;
    }
    const int inverse = 255 - b;
    return inverse >= s ? 0 : 255 - div8(inverse, s);
}

int divideChannel(int b, int s) {
    // Zero over zero gives 0 because this test precedes b >= s, which in turn handles s = 0 for
    // every other b.
    if (b == 0) {
        return 0;
    }
    return b >= s ? 255 : div8(b, s);
}

int separableChannel(BlendMode mode, int b, int s) {
    switch (mode) {
        case BlendMode::multiply:
            return mul8(b, s);
        case BlendMode::screen:
            return b + s - mul8(b, s);
        case BlendMode::overlay:
            // Overlay is hard light with the operands swapped: the backdrop decides between
            // multiply and screen.
            return hardLightChannel(s, b);
        case BlendMode::darken:
            return std::min(b, s);
        case BlendMode::lighten:
            return std::max(b, s);
        case BlendMode::colorDodge:
            return colorDodgeChannel(b, s);
        case BlendMode::colorBurn:
            return colorBurnChannel(b, s);
        case BlendMode::hardLight:
            return hardLightChannel(b, s);
        case BlendMode::softLight:
            return softLightChannel(b, s);
        case BlendMode::difference:
            return std::abs(b - s);
        case BlendMode::exclusion:
            return b + s - 2 * mul8(b, s);
        case BlendMode::addition:
            return std::min(255, b + s);
        case BlendMode::subtract:
            return std::max(0, b - s);
        case BlendMode::divide:
            return divideChannel(b, s);
        default:
            return s;
    }
}

// ---- non-separable modes, on channels in 0..1 ----------------------------------

using Color = std::array<double, 3>;

// The weights add up to 1, so adding d to all three channels moves the result by d; setLum depends
// on this.
double lum(const Color& c) {
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

double sat(const Color& c) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

Color clipColor(Color c) {
    const double l = lum(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    if (n < 0.0) {
        for (double& v : c) {
            v = l + (v - l) * l / (l - n);
        }
    }
    if (x > 1.0) {
        for (double& v : c) {
            v = l + (v - l) * (1.0 - l) / (x - l);
        }
    }
    return c;
}

Color setLum(Color c, double l) {
    const double d = l - lum(c);
    for (double& v : c) {
        v += d;
    }
    return clipColor(c);
}

// The channel the editor takes as the middle one (its ranking of ties).
std::size_t midChannel(const Color& c) {
    // Ties follow these exact comparisons: (1.0, 0.5, 0.5) gives index 2. A plain sort could rank
    // equal channels differently and change the final bytes.
    if (c[0] > c[1]) {
        if (c[1] > c[2]) {
            return 1;
        }
        return c[0] > c[2] ? 2 : 0;
    }
    if (c[1] > c[2]) {
        return c[2] > c[0] ? 2 : 0;
    }
    return 1;
}

// Stretches the channels so that the lowest becomes 0 and the highest s, with the middle one in
// proportion. For (0.2, 0.6, 0.4) and s = 0.8 the result is (0, 0.8, 0.4).
Color setSat(Color c, double s) {
    std::size_t low = 0;
    std::size_t high = 0;
    for (std::size_t i = 1; i < 3; ++i) {
        low = c[i] <= c[low] ? i : low;
        high = c[i] >= c[high] ? i : high;
    }
    const std::size_t mid = midChannel(c);
    const double lowValue = c[low];
    const double highValue = c[high];
    if (highValue > lowValue) {
        // The middle channel is scaled from the saved extremes before the others are overwritten.
        // The low channel is zeroed last, so it ends at 0 even if a tie made mid the same index.
        c[mid] = (c[mid] - lowValue) * s / (highValue - lowValue);
        c[high] = s;
    } else {
        c[mid] = 0.0;
        c[high] = 0.0;
    }
    c[low] = 0.0;
    return c;
}

Color colorOf(const Rgba& p) {
    return {p.r / 255.0, p.g / 255.0, p.b / 255.0};
}

std::uint8_t channelByte(double c) {
    // Truncates, so 0.999 gives 254 and not 255. The clamp absorbs small floating-point overshoot
    // left by clipColor.
    return byte(std::clamp(static_cast<int>(255.0 * c), 0, 255));
}

Rgba nonSeparable(BlendMode mode, const Rgba& b8, const Rgba& s8) {
    const Color b = colorOf(b8);
    const Color s = colorOf(s8);
    Color r{};
    switch (mode) {
        case BlendMode::hue:
            r = setLum(setSat(s, sat(b)), lum(b));
            break;
        case BlendMode::saturation:
            r = setLum(setSat(b, sat(s)), lum(b));
            break;
        case BlendMode::color:
            r = setLum(s, lum(b));
            break;
        default:
            // Luminosity lands here, since modeColor sends only hue to luminosity to this
            // function.
            r = setLum(b, lum(s));
            break;
    }
    return {channelByte(r[0]), channelByte(r[1]), channelByte(r[2]), s8.a};
}

bool separable(BlendMode mode) {
    // Relies on hue, saturation, color and luminosity being consecutive in the enum; addition,
    // subtract and divide come after them and are separable.
    return mode < BlendMode::hue || mode > BlendMode::luminosity;
}

// The mode's colour with the source's alpha.
Rgba modeColor(BlendMode mode, const Rgba& b, const Rgba& s) {
    if (!separable(mode)) {
        return nonSeparable(mode, b, s);
    }
    return {byte(separableChannel(mode, b.r, s.r)), byte(separableChannel(mode, b.g, s.g)),
            byte(separableChannel(mode, b.b, s.b)), s.a};
}

int mergeChannel(int p, int q, int k) {
    // k = 0 gives p and k = 255 gives exactly q, for negative differences too.
    return p + mulSigned(q - p, k);
}

Rgba merge(const Rgba& p, const Rgba& q, int k) {
    Rgba r;
    // A fully transparent pixel has no meaningful colour, so the other side's colour is taken
    // whole instead of being mixed with it. Alpha is still interpolated below, and a result with
    // zero alpha is cleared to the all-zero pixel.
    if (p.a == 0) {
        r = q;
    } else if (q.a == 0) {
        r = p;
    } else {
        r = {byte(mergeChannel(p.r, q.r, k)), byte(mergeChannel(p.g, q.g, k)), byte(mergeChannel(p.b, q.b, k)), 0};
    }
    r.a = byte(mergeChannel(p.a, q.a, k));
    if (r.a == 0) {
        r = Rgba{};
    }
    return r;
}

GreyA merge(const GreyA& p, const GreyA& q, int k) {
    GreyA r;
    if (p.a == 0) {
        r.v = q.v;
    } else if (q.a == 0) {
        r.v = p.v;
    } else {
        r.v = byte(mergeChannel(p.v, q.v, k));
    }
    r.a = byte(mergeChannel(p.a, q.a, k));
    if (r.a == 0) {
        r.v = 0;
    }
    return r;
}

// The grey form of a mode: hue to luminosity are normal, and addition is exclusion.
BlendMode greyMode(BlendMode mode) {
    if (!separable(mode)) {
        return BlendMode::normal;
    }
    return mode == BlendMode::addition ? BlendMode::exclusion : mode;
}

}  // namespace

BlendMode blendModeOf(std::uint16_t stored) {
    // The range check must precede the cast. kModeCount has to grow with the enum, or a newly
    // added mode would be read as normal.
    return stored < kModeCount ? static_cast<BlendMode>(stored) : BlendMode::normal;
}

Rgba blendNormal(Rgba b, Rgba s, int op) {
    if (s == Rgba{}) {
        return b;
    }
    // Tested before the source's alpha, so a transparent backdrop takes the source's colour even
    // if that source is itself transparent.
    if (b.a == 0) {
        return {s.r, s.g, s.b, byte(mul8(s.a, op))};
    }
    if (s.a == 0) {
        return b;
    }
    const int a = mul8(s.a, op);
    // The union of both coverages. It is at least b.a, which is nonzero here, so the division
    // below is defined, and at least a, so each channel stays between bc and sc. With a and b.a
    // both 128, ra is 192, and going from 100 to 200 gives 100 + 12800 / 192 = 166.
    const int ra = a + b.a - mul8(b.a, a);
    auto channel = [&](int bc, int sc) { return byte(bc + (sc - bc) * a / ra); };
    return {channel(b.r, s.r), channel(b.g, s.g), channel(b.b, s.b), byte(ra)};
}

GreyA blendNormal(GreyA b, GreyA s, int op) {
    if (s == GreyA{}) {
        return b;
    }
    if (b.a == 0) {
        return {s.v, byte(mul8(s.a, op))};
    }
    if (s.a == 0) {
        return b;
    }
    const int a = mul8(s.a, op);
    const int ra = a + b.a - mul8(b.a, a);
    return {byte(b.v + (s.v - b.v) * a / ra), byte(ra)};
}

Rgba blendPixel(Rgba b, Rgba s, int op, BlendMode mode) {
    // These cases have nothing for a mode to act on: an all-zero source leaves the backdrop, and a
    // transparent backdrop offers no colour to combine with.
    if (mode == BlendMode::normal || s == Rgba{} || b.a == 0) {
        return blendNormal(b, s, op);
    }
    const Rgba n = blendNormal(b, s, op);
    const Rgba x = blendNormal(b, modeColor(mode, b, s), op);
    // The mode's effect is weighted by the backdrop's alpha, then strengthened by the combined
    // coverage. With b.a = 255 the first merge already yields x. With b.a = 128 and an opaque
    // source at full opacity, both weights are 128, so the result lies about three quarters of the
    // way from n to x.
    const Rgba y = merge(n, x, b.a);
    return merge(y, x, mul8(b.a, mul8(s.a, op)));
}

GreyA blendPixel(GreyA b, GreyA s, int op, BlendMode mode) {
    // Must come before the test for normal, so that hue to luminosity take the plain path below.
    mode = greyMode(mode);
    if (mode == BlendMode::normal || s == GreyA{} || b.a == 0) {
        return blendNormal(b, s, op);
    }
    const GreyA n = blendNormal(b, s, op);
    const GreyA x = blendNormal(b, GreyA{byte(separableChannel(mode, b.v, s.v)), s.a}, op);
    const GreyA y = merge(n, x, b.a);
    return merge(y, x, mul8(b.a, mul8(s.a, op)));
}

void blendRgbaRow(std::uint8_t* canvas, const std::uint8_t* source, std::size_t count, int op, BlendMode mode) {
    for (std::size_t x = 0; x < count; ++x, canvas += 4, source += 4) {
        // Only a shortcut: blendNormal would compute a = ra = 255 and return the source unchanged.
        if (source[3] == 255 && op == 255 && mode == BlendMode::normal) {
            std::memcpy(canvas, source, 4);  // an opaque pixel at full opacity replaces the canvas's
            continue;
        }
        const Rgba b{canvas[0], canvas[1], canvas[2], canvas[3]};
        const Rgba s{source[0], source[1], source[2], source[3]};
        const Rgba r = blendPixel(b, s, op, mode);
        canvas[0] = r.r;
        canvas[1] = r.g;
        canvas[2] = r.b;
        canvas[3] = r.a;
    }
}

void blendGreyRow(std::uint8_t* canvas, const std::uint8_t* source, std::size_t count, int op, BlendMode mode) {
    for (std::size_t x = 0; x < count; ++x, canvas += 2, source += 2) {
        const GreyA r = blendPixel(GreyA{canvas[0], canvas[1]}, GreyA{source[0], source[1]}, op, mode);
        canvas[0] = r.v;
        canvas[1] = r.a;
    }
}

void drawIndexRow(std::uint8_t* canvas, const std::uint8_t* source, std::size_t count, std::uint32_t transparentIndex,
                  std::uint32_t paletteSize) {
    for (std::size_t x = 0; x < count; ++x) {
        const std::uint32_t index = source[x];
        if (index != transparentIndex && index < paletteSize) {
            canvas[x] = source[x];
        }
    }
}

void RowPainter::paint(std::uint8_t* canvas, const std::uint8_t* source, std::size_t count) const {
    switch (pixelBytes) {
        case 4:
            blendRgbaRow(canvas, source, count, opacity, mode);
            break;
        case 2:
            blendGreyRow(canvas, source, count, opacity, mode);
            break;
        default:
            // Opacity and mode play no part for indexed pixels.
            drawIndexRow(canvas, source, count, transparentIndex, paletteSize);
            break;
    }
}

void paintClippedRow(const Canvas& canvas, const RowPainter& painter, const std::uint8_t* row, std::uint32_t width,
                     std::int64_t x, std::int64_t y) {
    if (y < 0 || y >= std::int64_t{canvas.height}) {
        return;
    }
    // Positions are signed 64-bit, so a row may start left of the canvas. With x = -3, width 10
    // and a canvas 8 wide, first is 0 and end 7: three source pixels are skipped and seven
    // painted.
    const std::int64_t first = std::max<std::int64_t>(x, 0);
    const std::int64_t end = std::min<std::int64_t>(x + width, canvas.width);
    // Also covers a row wholly to the left or right, where end - first would be negative and turn
    // into a huge count when cast.
    if (first >= end) {
        return;
    }
    const auto rowStart = static_cast<std::size_t>(y) * canvas.width;
    painter.paint(canvas.pixels + (rowStart + static_cast<std::size_t>(first)) * canvas.pixelBytes,
                  row + static_cast<std::size_t>(first - x) * canvas.pixelBytes, static_cast<std::size_t>(end - first));
}

}  // namespace zem::aseprite
