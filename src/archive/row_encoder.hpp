// The rows of one cell as the archive stores them: scanned for runs of the
// transparent value, then written run-coded (segments of skipped and stored bytes)
// or plain (one segment per row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_format.hpp"

namespace zem {

class BinaryWriter;

// Segments a row of `cellWidth` pixels can have at most: one per opaque run that a
// transparent pixel closes, plus the last one.
constexpr std::uint64_t maxSegmentsPerRow(std::uint32_t cellWidth) {
    return std::uint64_t{cellWidth} / 2 + 1;
}

// Returned by scanTransparentRuns when the cell cannot be described: a row wider than
// a descriptor count can hold, a descriptor buffer too small for the cell, or a pixel
// depth other than 8, 16, 24 or 32.
inline constexpr std::uint32_t kScanUnencodable = 0xFFFFFFFF;

// Scans a cell for transparent runs, storing the descriptors of every row (bottom row
// first) into `descriptors`, which must hold cellHeight * maxSegmentsPerRow(cellWidth).
// Returns the run-coded linebytes, or 0 when no pixel of the cell equals
// `transparentValue` (always 0 for a negative value).
std::uint32_t scanTransparentRuns(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                                  std::ptrdiff_t rowStep, std::span<RunDescriptor> descriptors,
                                  std::int32_t transparentValue, std::int32_t bitsPerPixel);

// scanTransparentRuns without descriptors: the linebytes alone, for a cell whose
// segments are not kept (kScanUnencodable for a row wider than a descriptor count
// or another depth).
std::uint32_t measureTransparentRuns(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                                     std::ptrdiff_t rowStep, std::int32_t transparentValue, std::int32_t bitsPerPixel);

// writeRunRows for a measured cell: each row is scanned again as it is written, so no
// memory beyond one row's segments is needed. Writes the same bytes.
void writeRescannedRows(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                        std::ptrdiff_t rowStep, std::uint32_t linebytes, std::int32_t transparentValue,
                        std::int32_t bitsPerPixel, BinaryWriter& out);

void writeRunRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                  std::ptrdiff_t rowStep, std::uint32_t linebytes, std::span<const RunDescriptor> descriptors,
                  BinaryWriter& out);

// writeRunRows for descriptors just made by scanTransparentRuns over the same cell:
// each row's segments cover it exactly and fit linebytes, so the rows are written in
// one pass and, when the cell fits the writer's buffer, through one claim. The same
// bytes as writeRunRows.
void writeScannedRunRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                         std::ptrdiff_t rowStep, std::uint32_t linebytes, std::span<const RunDescriptor> descriptors,
                         BinaryWriter& out);

void writePlainRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                    std::ptrdiff_t rowStep, std::uint32_t linebytes, BinaryWriter& out);

}  // namespace zem
