// The pixels an Aseprite file keeps compressed: cel images, tilemaps and tile strips,
// inflated with zlib into exactly their declared size. Each size is checked against
// the run's memory budget, and against what its compressed bytes could inflate to at
// all, before anything is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "readers/aseprite_file.hpp"

namespace zem::aseprite {

// Inflates the zlib stream `in` into exactly `out.size()` bytes (output beyond is
// ignored); false when the stream is damaged or ends before `out` is full.
bool inflateExactly(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// The pixel rows of an image cel (width x height pixels of `pixelBytes`): raw cels
// as stored, compressed ones inflated into `buffer`.
Failure celImage(const CelPixels& cel, std::uint32_t pixelBytes, std::uint64_t memoryBudget,
                 std::vector<std::uint8_t>& buffer, std::span<const std::uint8_t>& pixels);

// The tile values of a tilemap cel, width x height of them, row by row.
Failure tileValues(const CelPixels& cel, std::uint64_t memoryBudget, std::vector<std::uint32_t>& values);

// The strip of a tileset's tiles, one tile under the other, in the sprite's pixels.
Failure tileStrip(const Tileset& tileset, std::uint32_t pixelBytes, std::uint64_t memoryBudget,
                  std::vector<std::uint8_t>& strip);

}  // namespace zem::aseprite
