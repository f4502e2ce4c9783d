// Builds BMP files for the reader's tests, with every header field under the test's
// control (also fields a valid file would never carry).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {

struct BmpFixture {
    std::uint32_t headerSize = 40;  // bytes past 40 are written as filler
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: rows stored top row first
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t imageSizeField = 0;  // copied through by the reader
    // Color table, written as given: blue, green, red, fourth byte per entry.
    std::vector<std::array<std::uint8_t, 4>> palette;
    // |height| rows of `width` pixels, top row first: palette indices, or 0xRRGGBB
    // for 24-bit files. Missing pixels are 0.
    std::vector<std::uint32_t> pixels;
    std::uint8_t rowPadding = 0xA5;           // value of the bytes that pad each row
    std::optional<std::uint32_t> dataOffset;  // default: right after the color table
    std::optional<std::size_t> truncateTo;    // cut the file to this many bytes
    std::array<std::uint8_t, 2> magic{'B', 'M'};
};

Bytes makeBmp(const BmpFixture& fixture);
void writeBmp(const std::filesystem::path& file, const BmpFixture& fixture);

// A palette entry from red, green, blue (fourth byte 0).
std::array<std::uint8_t, 4> bgr(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// An 8-bit BMP of width x height pixels, all of palette index `fill`, with the given
// palette (blue, green, red, 0 per entry).
Bytes makeBmp8(std::int32_t width, std::int32_t height, std::uint8_t fill,
               const std::vector<std::uint8_t>& paletteBgr0);

}  // namespace zem::test
