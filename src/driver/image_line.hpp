// The small decisions an image line makes between its reader and the cutter, kept
// apart so that each can be checked on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/image_spec.hpp"

namespace zem {

// True when the path's last four characters are ".bmp" in any ASCII case.
bool isBmpPath(std::string_view path);

// The name the cutter stores with the patterns: the path after its last "\" or ":",
// cut at its last "." (when there is one), case kept.
std::string imageDisplayName(std::string_view path);

// Width or height of one cell for the symbol file: the cell size when set, else the
// image size (after zoom) divided by the division count when that is above 0.
std::uint32_t cellExtent(std::uint32_t cellSize, std::uint32_t divisions, std::uint32_t imageSize);

// The transparent key the cutter gets once the BMP reader has loaded the image.
// Converted images (halftone flag, or a depth above 8 bits, which always converts)
// mark transparency by index: 9 at 8 bits, else the pixel value the reader left in
// its own copy of the key. Indexed images keep the statements' key as it was.
TransparentKey keyForCutter(const ImageSpec& spec, const TransparentKey& readerKey);

}  // namespace zem
