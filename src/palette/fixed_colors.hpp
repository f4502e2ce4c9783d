// The colors every archive palette starts with, and the indices no image takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "settings/palette_layout.hpp"

namespace zem {

struct FixedColor {
    std::uint8_t red, green, blue, index;
};

// The twenty fixed system colors at indices 0-9 and 246-255.
inline constexpr std::array<FixedColor, 20> kFixedColors{{
    {0, 0, 0, 0},         {128, 0, 0, 1},       {0, 128, 0, 2},       {128, 128, 0, 3},   {0, 0, 128, 4},
    {128, 0, 128, 5},     {0, 128, 128, 6},     {192, 192, 192, 7},   {192, 220, 192, 8}, {166, 202, 240, 9},
    {255, 251, 240, 246}, {160, 160, 164, 247}, {128, 128, 128, 248}, {255, 0, 0, 249},   {0, 255, 0, 250},
    {255, 255, 0, 251},   {0, 0, 255, 252},     {255, 0, 255, 253},   {0, 255, 255, 254}, {255, 255, 255, 255},
}};
// How many of them lie below the upper block (indices 0-9).
inline constexpr std::size_t kLowFixedColors = 10;
// The registry holds index 9 twice: this second sky blue follows the first.
inline constexpr FixedColor kSecondSkyBlue{164, 200, 240, 9};

// The index that marks transparent pixels of images dithered to the halftone palette.
inline constexpr std::uint8_t kHalftoneTransparentIndex = 9;

// Palette indices that the halftone install and the palette import leave out: blanked
// at start-up, and the transparent marker.
constexpr bool isReservedPaletteIndex(int index) {
    return index == 8 || index == kHalftoneTransparentIndex || index == 246 || index == 247;
}

}  // namespace zem
