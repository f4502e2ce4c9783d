// Pictures of patterns: the contact sheet and single patterns, written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zem_loader.h"

namespace zemdump {

// Rows top-down, 4 bytes per pixel (red, green, blue, alpha).
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The largest picture zemdump draws, in pixels.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 25;

// Layout of the contact sheet: equal cells as large as the largest pattern, a 1-pixel
// grid line around every cell, cells left to right in rows of `columns`.
inline constexpr std::uint32_t kGridLine = 1;
inline constexpr std::uint32_t kCheckerSquare = 8;  // sheet pixels per checkerboard square
inline constexpr std::uint8_t kGridGray = 0x40;
inline constexpr std::uint8_t kEmptyGray = 0x20;  // cell area that no pattern covers
inline constexpr std::uint8_t kCheckerLight = 0xCC;
inline constexpr std::uint8_t kCheckerDark = 0x99;

// Every pattern on one opaque sheet; transparent pixels over a checkerboard. Returns false
// with `error` set when the sheet would be empty or too large.
bool composeSheet(const ZemArchive* archive, std::uint32_t scale, std::uint32_t columns, RgbaImage& sheet,
                  std::string& error);

// One pattern at its own size times `scale`; transparent pixels get alpha 0.
bool composePattern(const ZemArchive* archive, std::uint32_t pattern, std::uint32_t scale, RgbaImage& image,
                    std::string& error);

// The bytes of an RGBA (or, when `opaque`, RGB) PNG file of the picture.
bool encodePng(const RgbaImage& image, bool opaque, std::vector<std::uint8_t>& file, std::string& error);

// Writes RGBA (or, when `opaque`, RGB) PNG, whole: the file at `path` is replaced
// only by a complete picture and stays as it was after a failure.
bool writePng(const std::string& path, const RgbaImage& image, bool opaque, std::string& error);

}  // namespace zemdump
