// Builds BFNT+ font files for tests: header, extension record chain, palette in the
// file's blue-red-green order, packed character rows, and optional truncation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {

// One extension record: its type and data (the length is derived: 3 + data size).
struct BfntRecord {
    std::uint8_t type = 0;
    Bytes data;
};

// A color as the test means it; the fixture stores it blue, red, green.
struct BfntColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct BfntFixture {
    // Bits 0-6: bits per pixel - 1; bit 7: a palette follows. With `palette`
    // non-empty bit 7 is set automatically.
    std::uint8_t colorByte = 0;
    std::uint16_t width = 8;
    std::uint16_t height = 2;
    std::uint16_t firstCode = 65;
    std::uint16_t lastCode = 65;
    std::vector<BfntRecord> records;
    // Raw extension block and first record length, used instead of `records` when set.
    std::optional<Bytes> rawBlock;
    std::uint16_t rawFirstRecordLength = 0;
    std::vector<BfntColor> palette;
    // Pixel values of all characters in code order, rows top first, `width` per row.
    // Each value is written into its whole stored field (not masked by the color count).
    std::vector<std::uint8_t> pixels;
    // Cut the file after this many bytes.
    std::size_t truncateAt = std::numeric_limits<std::size_t>::max();
};

// Bits each stored pixel takes for a color count (2, 4, 8/16 or 32..256 colors).
unsigned bfntFieldBits(unsigned colorCount);
// Packs one row of pixel values, most significant bits first.
Bytes packBfntRow(const std::vector<std::uint8_t>& values, unsigned colorCount);
// The file's bytes.
Bytes buildBfnt(const BfntFixture& fixture);
// A type-16 record giving the transparent value (most significant byte first).
BfntRecord transparentRecord(std::uint32_t value);

}  // namespace zem::test
