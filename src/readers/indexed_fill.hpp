// The indexed fill: a file's palette indices kept as they are, unpacked to one byte
// per pixel and enlarged by replication.
#pragma once

#include <cstdint>
#include <vector>

#include "messages/status.hpp"
#include "readers/fill_layout.hpp"

namespace zem {

// The fills fail with the decoder's failure.

// Writes the palette indices of one stored row (1, 4 or 8 bits per pixel) into
// `indices`, one byte per pixel, leftmost pixel first.
void unpackIndices(const std::uint8_t* row, std::uint32_t bits, std::uint64_t width, std::uint8_t* indices);

// 8-bit rows at zoom 1: the stored rows are already the output rows; one read.
Status fillIndexedDirect(RowDecoder& decoder, const FillLayout& layout, std::uint8_t* pixels);

// Every other indexed image: row by row, each pixel `zoom` times across and down.
Status fillIndexedZoomed(const FillLayout& layout, std::uint8_t* pixels, RowReader& reader,
                         std::vector<std::uint8_t>& indices);

}  // namespace zem
