// The records of one image: what every record shares, the layout of each record's
// head (name block, short or long form) and the head itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "archive/archive_format.hpp"
#include "archive/cell_grid.hpp"
#include "settings/image_params.hpp"

namespace zem {

class BinaryWriter;

inline constexpr std::uint32_t kShortHeaderSize = 10;
inline constexpr std::uint32_t kLongHeaderSize = 14;
inline constexpr std::uint32_t kDirectColorExtra = 4;  // depth byte + blue, green, red of the key
inline constexpr std::uint32_t kRecordLengthField = 2;
inline constexpr std::uint32_t kLargestHeaderSize =
    kLongHeaderSize + ((kMaxNameLength + 5) & ~std::uint32_t{3}) + kDirectColorExtra;

// Everything about the image that every one of its records shares.
struct ImageCut {
    std::int32_t bitsPerPixel = 8;
    std::uint32_t bytesPerPixel = 1;
    std::uint32_t rowBytes = 0;        // bytes of one cell row
    std::uint32_t plainLinebytes = 0;  // linebytes of a cell stored without runs
    std::int32_t transparent = kNoTransparentIndex;
    std::uint32_t divHeight = 0;
    std::string_view name;  // already cut to the longest name a block holds
    bool nameOwed = true;
};

// The head of one record: the name block it carries and its headerSize.
struct RecordLayout {
    std::uint32_t nameBlock = 0;
    std::uint32_t headerSize = 0;
};

// Lays out the next record of the image, taking the name block when it is due.
RecordLayout nextRecordLayout(ImageCut& cut, const CellGrid& grid, const CellGeometry& geometry);

// Bytes of a whole record: length field, head and rows.
std::uint64_t recordBytes(const RecordLayout& layout, const CellGrid& grid, std::uint32_t linebytes);

void writeRecordHead(const ImageCut& cut, const CellGrid& grid, const CellGeometry& geometry, const TransparentKey& key,
                     const RecordLayout& layout, std::uint32_t linebytes, BinaryWriter& out);

// Whether the descriptor buffer holds every segment a cell can have; when it does not,
// the cell is measured first and its rows are scanned again as they are written.
bool descriptorsHoldCell(const CellGrid& grid, std::span<const RunDescriptor> descriptors);

// The linebytes of a cell: run-coded when it holds the transparent value, else plain.
std::uint32_t cellLinebytes(const ImageCut& cut, const CellGrid& grid, const std::uint8_t* start,
                            std::ptrdiff_t rowStep, std::span<RunDescriptor> descriptors, bool& runCoded);

}  // namespace zem
