// Builds PNG files for the PNG reader's tests through libspng's encoder, with every
// color type, depth, interlace and tRNS form, and edits their chunks afterwards
// (checksums, order, lengths) for the bad-input cases.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/bmp_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {

struct PngFixture {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t colorType = 3;  // 0 grey, 2 true color, 3 palette, 4 grey + alpha, 6 true color + alpha
    std::uint8_t bitDepth = 8;
    bool interlaced = false;
    // PLTE entries (red, green, blue), and the tRNS alphas of a palette image.
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> paletteAlpha;
    // The tRNS value of a grey (first sample only) or true-color image, at the file's depth.
    std::optional<std::array<std::uint16_t, 3>> keyColor;
    // width x height x channels samples at the file's depth, top row first; missing ones are 0.
    std::vector<std::uint16_t> samples;
    // When set, a zTXt chunk holding this text, deflated by the encoder.
    std::optional<std::string> compressedText;
};

// The channels of a PNG color type.
std::uint32_t pngChannels(std::uint8_t colorType);

Bytes makePng(const PngFixture& fixture);
// A PNG of `width` x `height` zero samples without palette (grey or true color),
// encoded a row at a time: for pictures too large to hold as samples.
Bytes makeBlankPng(std::uint32_t width, std::uint32_t height, std::uint8_t colorType, std::uint8_t bitDepth);
void writePng(const std::filesystem::path& file, const PngFixture& fixture);

// The BMP holding the same picture as an opaque PNG fixture: indexed images as 1-, 4-
// or 8-bit BMPs with the palette (or the grey ramp), true color as a 24-bit BMP (16-bit
// samples keep their high byte). Rows are written bottom row first.
BmpFixture bmpOfPng(const PngFixture& fixture);

// One chunk of a PNG file.
struct PngChunk {
    std::string type;  // four letters
    Bytes data;
    std::optional<std::uint32_t> crc;  // as stored; recomputed when empty
};

// The chunks after the signature (a file cut inside one ends the list there).
std::vector<PngChunk> splitPngChunks(const Bytes& png);
// The signature and the chunks, each with its stored or recomputed checksum.
Bytes joinPngChunks(const std::vector<PngChunk>& chunks);
std::uint32_t pngCrc(const std::string& type, const Bytes& data);

}  // namespace zem::test
