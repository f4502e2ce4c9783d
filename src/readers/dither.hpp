// Ordered-dither color reduction: 24-bit colors to the halftone palette or to 16-bit
// (5 bits per channel) pixels. Pure functions of the color and two phases.
#pragma once

#include <array>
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
inline unsigned fiveBitChannel(std::uint8_t value, unsigned halvedThreshold) {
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

}  // namespace zem
