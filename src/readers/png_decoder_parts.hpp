// The PNG decoder's parts that png_decoder.cpp gives the libspng reading side
// (png_source_spng.cpp): the header facts from IHDR's fields, the color table, checked
// sizes and the rewriting of stored rows into a BMP's layout. Only the decoder's own
// sources include this.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/checked_math.hpp"
#include "readers/png_decoder.hpp"

namespace zem {

inline constexpr std::uint8_t kOpaqueThreshold = 128;  // alpha below this is transparent

// The eight bytes every PNG file starts with.
inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// True when `start` (at most the signature's length) matches the signature's beginning.
bool startsLikePng(std::span<const std::uint8_t> start);
// Bytes of `pixels` pixels at `bits` each, rounded up to a whole byte (a row as PNG
// stores it). Sizes here are bounded by the image limits.
std::uint64_t rowBytes(std::uint64_t pixels, std::uint64_t bits);
std::uint32_t channelCount(PngColorType type);

// IHDR's fields as the file holds them.
struct PngIhdrFields {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t colorType = 0;
    std::uint8_t bitDepth = 0;
    bool interlaced = false;
};

// The header facts of an accepted IHDR; fails as unsupportedType, tooLarge or (when
// `sourceBytes` cannot inflate to the image) truncated.
PngFailure headerFromIhdr(const PngIhdrFields& ihdr, std::optional<std::uint64_t> sourceBytes, PngHeader& header);
// The color table from a PLTE chunk's entries (red, green, blue each).
void tableFromPalette(std::span<const std::uint8_t> rgb, PngHeader& header);
// The implied palette of a grey image.
void fillGreyRamp(PngHeader& header);

// How one stored row becomes a delivered row.
struct PngRowPlan {
    std::uint32_t width = 0;
    std::uint32_t sourceBits = 0;  // per pixel, indexed images only
    std::uint32_t outputBits = 0;
    bool copyAsIs = false;  // indexed rows whose layout and values stay the same
    std::array<std::uint8_t, kPaletteEntries> remap{};
    // True color: bytes per sample (1 or 2), channels, and the tRNS key, if any.
    std::uint32_t sampleBytes = 1;
    std::uint32_t channels = 3;
    std::array<std::uint16_t, 3> key{};  // the tRNS color: red, green, blue
};

PngRowPlan planRows(const PngHeader& header, const std::array<bool, kPaletteEntries>& foldedEntries,
                    const std::array<std::uint16_t, 3>& key);

}  // namespace zem
