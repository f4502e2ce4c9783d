// The small decisions of an image line kept apart so that each can be checked on
// its own: which reader a path goes to, the name stored with its patterns and the
// cell size its symbol constants give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/image_params.hpp"

namespace zem {

// True when the path ends in `extension` (".bmp"), in any ASCII case.
bool hasExtension(std::string_view path, std::string_view extension);

// The name the cutter stores with the patterns of a sheet: the path after its last
// "\" or ":", cut at its last "." (when there is one), case kept; the whole path read
// as hostTextCoding decides.
std::string imageDisplayName(std::string_view path);

// Width or height of one cell for the symbol file: the cell size when set, else the
// image size (after zoom) divided by the division count when that is above 0.
std::uint32_t cellExtent(std::uint32_t cellSize, std::uint32_t divisions, std::uint32_t imageSize);

// The transparent key the cutter gets once a sheet is decoded. Converted images
// (halftone flag, or a depth above 8 bits, which always converts) mark transparency by
// value: the halftone palette's marker at 8 bits, else the pixel value the reader
// left in the key after conversion. Indexed images keep the params' key as it was.
TransparentKey keyForCutter(const ImageParams& params, const TransparentKey& decodedKey);

}  // namespace zem
