// Which pixels of an image are transparent: a palette index or pixel value, or a color.
#pragma once

#include <array>
#include <cstdint>

namespace zem {

inline constexpr std::int32_t kNoTransparentIndex = -1;
inline constexpr std::int32_t kInitialTransparentIndex = 245;

struct TransparentKey {
    bool byColor = false;
    std::array<std::uint8_t, 4> color{};  // blue, green, red, unused
    // Palette index at 8 bits per pixel, whole pixel value at 16/24/32; -1 = none.
    std::int32_t index = kInitialTransparentIndex;

    std::uint8_t blue() const { return color[0]; }
    std::uint8_t green() const { return color[1]; }
    std::uint8_t red() const { return color[2]; }
};

}  // namespace zem
