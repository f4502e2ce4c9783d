// The pattern cutter: turns one image held in memory into pattern records.
//
// The image's colors are mapped into the shared palette, the image is divided into a
// grid of equal cells, and one record per cell is appended to the archive; rows that
// hold transparent pixels are stored as runs of skipped and stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "archive/archive_format.hpp"

namespace zem {

struct RunState;
struct CellGeometry;
struct TransparentKey;
class BinaryWriter;

// What a reader hands to the cutter. The reader owns the memory; for 8-bit images
// without halftone the cutter rewrites the pixels in place (palette remap).
struct PatternSource {
    std::int32_t bitsPerPixel = 8;          // informational; the cutter's argument decides
    const std::uint8_t* palette = nullptr;  // blue, green, red, unused per entry
    std::int32_t paletteCount = 0;          // at most 256
    std::uint8_t* bottomRow = nullptr;      // first byte of the image's bottom row
    std::ptrdiff_t rowStep = 0;             // bytes from one row to the row above it
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t sequence = 0;  // 0: print progress and color summary
};

// Cuts the image and appends its records, advancing the run's pattern and memory
// totals. Returns false when the image cannot be stored in the archive format (too
// many patterns, a cell or row beyond 16 bits) or its run descriptors do not fit the
// run's memory budget; the framed error is then written and nothing of the image is
// appended.
bool cutPatterns(RunState& run, PatternSource& source, const CellGeometry& geometry, const TransparentKey& key,
                 bool halftone, bool rawIndex, std::int32_t bitsPerPixel, std::string_view name);

// Messages of the cutter when an image does not fit the archive's 16-bit fields.
inline constexpr char kTooManyPatternsText[] = "Too many patterns for the archive format.";
inline constexpr char kPatternTooLargeText[] = "Pattern too large for the archive format.";
inline constexpr char kPatternDataTooLargeText[] = "Pattern data too large for the archive format.";
inline constexpr char kUnsupportedDepthText[] = "Unsupported pixel depth for the archive format.";
// Note written, like the division notes, when a cell plus its gap measures 0 pixels.
inline constexpr char kEmptyCellNote[] = "<Cell size 0> ";
// Framed failure text when the run descriptors of an image cannot be had.
inline constexpr char kOutOfMemoryText[] = "Out of memory.";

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

void writeRunRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                  std::ptrdiff_t rowStep, std::uint32_t linebytes, std::span<const RunDescriptor> descriptors,
                  BinaryWriter& out);

void writePlainRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                    std::ptrdiff_t rowStep, std::uint32_t linebytes, BinaryWriter& out);

}  // namespace zem
