// Pictures read back from PNG bytes (zemdump's files, inline page pictures, browser
// screenshots) as RGBA pixels, for comparisons pixel by pixel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Rows top-down.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Rgba> pixels;

    const Rgba& at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// The PNG decoded to 8-bit RGBA through libspng; an empty picture (and a test failure)
// when it cannot be read.
Picture decodePngPicture(const Bytes& png);
Picture readPngPicture(const std::filesystem::path& file);

}  // namespace zem::test
