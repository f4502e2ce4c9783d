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
extern const std::array<std::uint8_t, 216> cubeToPalette;             // by 36*b + 6*g + r levels

}  // namespace zem
