// Ordered-dither color reduction: 24-bit colors to the halftone palette or to 16-bit
// (5 bits per channel) pixels. Pure functions of the color and two phases.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zem {

// Halftone palette index for a color at column phase 0..7 and row phase 0..7.
std::uint8_t ditherToHalftone(std::uint8_t red, std::uint8_t green, std::uint8_t blue, unsigned columnPhase,
                              unsigned rowPhase);

// 16-bit pixel (red bits 10-14, green 5-9, blue 0-4) at column phase 0..3, row phase 0..3.
std::uint16_t ditherTo16(std::uint8_t red, std::uint8_t green, std::uint8_t blue, unsigned columnPhase,
                         unsigned rowPhase);

extern const std::array<std::array<std::uint8_t, 8>, 8> threshold8x8;  // [row phase][column phase]
extern const std::array<std::array<std::uint8_t, 4>, 4> threshold4x4;  // [row phase][column phase]
extern const std::array<std::uint8_t, 216> cubeToPalette;              // by 36*b + 6*g + r levels

// The tables behind ditherToHalftone, for callers that convert whole rows and pick
// the threshold themselves.
extern const std::array<std::uint8_t, 256> channelLevel;      // v / 51, 0..5
extern const std::array<std::uint8_t, 256> channelRemainder;  // v % 51, 0..50
extern const std::array<std::uint8_t, 6> blueCubeWeight;      // 36 * level
extern const std::array<std::uint8_t, 6> greenCubeWeight;     // 6 * level

// ditherToHalftone for a threshold already taken from threshold8x8.
inline std::uint8_t halftoneAtThreshold(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                        std::uint8_t threshold) {
    const unsigned redLevel = channelLevel[red] + (threshold < channelRemainder[red] ? 1U : 0U);
    const unsigned greenLevel = channelLevel[green] + (threshold < channelRemainder[green] ? 1U : 0U);
    const unsigned blueLevel = channelLevel[blue] + (threshold < channelRemainder[blue] ? 1U : 0U);
    return cubeToPalette[blueCubeWeight[blueLevel] + greenCubeWeight[greenLevel] + redLevel];
}

// One channel of ditherTo16 for a halved threshold (0..7).
constexpr unsigned fiveBitChannel(std::uint8_t value, unsigned halvedThreshold) {
    constexpr unsigned kTop = 31;
    const unsigned q = value >> 3U;
    return q + ((q < kTop && (value & 7U) > halvedThreshold) ? 1U : 0U);
}

// ditherTo16 for a threshold already taken from threshold4x4 and halved.
inline std::uint16_t sixteenAtThreshold(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                        unsigned halvedThreshold) {
    return static_cast<std::uint16_t>((fiveBitChannel(red, halvedThreshold) << 10U) |
                                      (fiveBitChannel(green, halvedThreshold) << 5U) |
                                      fiveBitChannel(blue, halvedThreshold));
}

// One phase cell of ditherToHalftone folded into three lookups: for a channel value v,
// `red[v]` is the red cube level at the cell's threshold (level plus the step up),
// `green[v]` six times the green level and `blue[v]` 36 times the blue level, so
// cubeToPalette[red[r] + green[g] + blue[b]] is the dithered index.
struct HalftoneCell {
    std::array<std::uint8_t, 256> red;
    std::array<std::uint8_t, 256> green;
    std::array<std::uint8_t, 256> blue;
};
// By row phase * 8 + column phase.
extern const std::array<HalftoneCell, 64> halftoneCells;

// One phase cell of ditherTo16 likewise: each channel's 5-bit value already in place,
// so the pixel is red[r] | green[g] | blue[b].
struct SixteenCell {
    std::array<std::uint16_t, 256> red;
    std::array<std::uint16_t, 256> green;
    std::array<std::uint16_t, 256> blue;
};
// By row phase * 4 + column phase.
extern const std::array<SixteenCell, 16> sixteenCells;

inline std::uint8_t halftoneInCell(const HalftoneCell& cell, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return cubeToPalette[cell.red[red] + cell.green[green] + cell.blue[blue]];
}

inline std::uint16_t sixteenInCell(const SixteenCell& cell, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint16_t>(cell.red[red] | cell.green[green] | cell.blue[blue]);
}

// Whole rows: `count` pixels of blue, green, red bytes, pixel x dithered at column
// phase columnPhases[x] (or x mod 8, resp. x mod 4, when `columnPhases` is null) and
// the given row phase. The 16-bit pixels are stored low byte first. They run on the
// fastest row kernel the processor has.
void ditherRowToHalftone(const std::uint8_t* bgr, std::size_t count, const std::uint8_t* columnPhases,
                         unsigned rowPhase, std::uint8_t* out);
void ditherRowTo16(const std::uint8_t* bgr, std::size_t count, const std::uint8_t* columnPhases, unsigned rowPhase,
                   std::uint8_t* out);

// The implementations of the row forms: the scalar one is the reference, the vector
// ones convert 16 (SSSE3) or 32 (AVX2) pixels a step and give the same bytes.
enum class RowKernel : std::uint8_t { scalar, ssse3, avx2 };
inline constexpr std::array<RowKernel, 3> kRowKernels{RowKernel::scalar, RowKernel::ssse3, RowKernel::avx2};

// Whether this build has the kernel and this processor can run it.
bool rowKernelAvailable(RowKernel kernel);
// The kernel the row forms above use: the widest available one.
RowKernel fastestRowKernel();
const char* rowKernelName(RowKernel kernel);

// The row forms on a given kernel, which must be available.
void ditherRowToHalftoneWith(RowKernel kernel, const std::uint8_t* bgr, std::size_t count,
                             const std::uint8_t* columnPhases, unsigned rowPhase, std::uint8_t* out);
void ditherRowTo16With(RowKernel kernel, const std::uint8_t* bgr, std::size_t count, const std::uint8_t* columnPhases,
                       unsigned rowPhase, std::uint8_t* out);

// Blue, green, red pixels to 32-bit ones (blue, green, red, 0), as 32-bit output
// stores them; on the fastest kernel, or on a given one.
void widenRowTo32(const std::uint8_t* bgr, std::size_t count, std::uint8_t* out);
void widenRowTo32With(RowKernel kernel, const std::uint8_t* bgr, std::size_t count, std::uint8_t* out);

// The vector kernels' cube level: (v + 50 - threshold) div 51 as a 16-bit multiply-high,
// exact for every sum from 0 to 305 (v up to 255, threshold from 0 to 50).
inline constexpr unsigned kLargestLevelSum = 255 + 50;
constexpr unsigned levelByMultiplyHigh(unsigned sum) {
    return (sum * 1286U) >> 16U;
}
// The vector kernels' 5-bit channel: min((v + 7 - halved threshold) >> 3, 31).
constexpr unsigned fiveBitsByOffset(std::uint8_t value, unsigned halvedThreshold) {
    constexpr unsigned kTop = 31;
    const unsigned five = (value + 7U - halvedThreshold) >> 3U;
    return five < kTop ? five : kTop;
}

}  // namespace zem
