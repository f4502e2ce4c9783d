// Reference dithers for tests: the expected halftone index and 16-bit pixel of a color
// at a phase, computed by plain division from the recursive Bayer matrices and the
// halftone colors as written down (support/halftone_colors), independently of the
// converter's folded tables.
#pragma once

#include <cstdint>
#include <vector>

namespace zem::test {

using BayerMatrix = std::vector<std::vector<int>>;

// The Bayer index matrix of size n (a power of 2), built by doubling from the 2 x 2
// matrix with rows 0 2 and 3 1: each quadrant is 4 times the smaller matrix plus the
// quadrant's entry of the 2 x 2 matrix.
BayerMatrix bayerMatrix(int n);

// The halftone palette index of a color whose components are multiples of 51: the
// first entry with exactly that color, or for the four cube colors the palette lacks,
// the nearest pure color (green 250 or blue 252).
int halftoneEntryOf(int red, int green, int blue);

// A color dithered to the halftone palette at column and row phase 0..7.
int referenceHalftone(int red, int green, int blue, int column, int row);
int referenceHalftone(std::uint32_t rgb, int column, int row);  // rgb as 0xRRGGBB

// A color dithered to 16 bits (red bits 10-14, green 5-9, blue 0-4) at column and row
// phase 0..3: a channel rises when its low three bits exceed the halved threshold of
// the transposed 4 x 4 matrix.
int reference16(std::uint32_t rgb, int column, int row);

}  // namespace zem::test
