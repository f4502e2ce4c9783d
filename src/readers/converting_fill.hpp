// The converting fill: every output pixel dithered to the halftone palette (8 bits)
// or to 16 bits, or written as direct color (24, 32 bits), with the pixels of the
// transparent key marked. The dither phases are anchored to the cell grid.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "readers/fill_layout.hpp"
#include "settings/image_params.hpp"
#include "settings/palette_layout.hpp"

namespace zem {

// Converts every stored row. A key given by color leaves its pixel value in the key's
// index at 16, 24 and 32 bits when some pixel had the color, and -1 otherwise (always
// -1 at 8 bits). `sourcePalette` holds the colors of an indexed source. Fails with
// the decoder's failure.
Status fillConverting(const FillLayout& layout, const CellGeometry& geometry, TransparentKey& key,
                      const std::array<std::uint8_t, kPaletteBytes>& sourcePalette, std::uint8_t* pixels,
                      RowReader& reader, std::vector<std::uint8_t>& indices);

}  // namespace zem
