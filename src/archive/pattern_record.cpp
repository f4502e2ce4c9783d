#include "archive/pattern_record.hpp"

#include "archive/row_encoder.hpp"
#include "platform/binary_writer.hpp"

namespace zem {

namespace {

// Size of a name block for a name of `length` bytes: the smallest multiple of 4 that
// holds the length byte, the name and at least one zero byte.
constexpr std::uint32_t nameBlockSize(std::size_t length) {
    return static_cast<std::uint32_t>((length + 5) & ~std::size_t{3});
}

bool isDirectColor(const ImageCut& cut) {
    return cut.bitsPerPixel > 8;
}

// Size of the name block of the next record; settles whether the name is still owed.
std::uint32_t takeNameBlock(ImageCut& cut) {
    if (isDirectColor(cut)) {
        return nameBlockSize(cut.name.size());
    }
    if (!cut.nameOwed || cut.name.empty()) {
        return 0;
    }
    cut.nameOwed = false;
    return nameBlockSize(cut.name.size());
}

// Lays out the next record of the image, taking the name block when it is due.
void writeNameBlock(std::string_view name, std::uint32_t blockSize, BinaryWriter& out) {
    out.putByte(static_cast<std::uint8_t>(blockSize));
    out.putBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    out.putZeros(blockSize - 1 - name.size());
}

}  // namespace

RecordLayout nextRecordLayout(ImageCut& cut, const CellGrid& grid, const CellGeometry& geometry) {
    RecordLayout layout;
    layout.nameBlock = takeNameBlock(cut);
    const std::uint32_t size = kLongHeaderSize + layout.nameBlock + (isDirectColor(cut) ? kDirectColorExtra : 0);
    const bool shortForm =
        size == kLongHeaderSize && geometry.offsetX == 0 && geometry.offsetY == 0 && cut.divHeight == grid.cellHeight;
    layout.headerSize = shortForm ? kShortHeaderSize : size;
    return layout;
}

std::uint64_t recordBytes(const RecordLayout& layout, const CellGrid& grid, std::uint32_t linebytes) {
    return kRecordLengthField + layout.headerSize + std::uint64_t{grid.cellHeight} * linebytes;
}

void writeRecordHead(const ImageCut& cut, const CellGrid& grid, const CellGeometry& geometry, const TransparentKey& key,
                     const RecordLayout& layout, std::uint32_t linebytes, BinaryWriter& out) {
    putWord(static_cast<std::int32_t>(layout.headerSize), out);
    putWord(static_cast<std::int32_t>(grid.cellWidth), out);
    putWord(static_cast<std::int32_t>(grid.cellHeight), out);
    putWord(static_cast<std::int32_t>(linebytes), out);
    putWord(cut.transparent, out);
    if (layout.headerSize == kShortHeaderSize) {
        putWord(0, out);
        return;
    }
    putWord(geometry.offsetX, out);
    putWord(geometry.offsetY, out);
    putWord(static_cast<std::int32_t>(cut.divHeight), out);
    if (layout.nameBlock > 0) {
        writeNameBlock(cut.name, layout.nameBlock, out);
    }
    if (isDirectColor(cut)) {
        out.putByte(static_cast<std::uint8_t>(cut.bitsPerPixel));
        out.putByte(key.blue());
        out.putByte(key.green());
        out.putByte(key.red());
    }
}

// The linebytes of a cell: run-coded when it holds the transparent value, else plain.
bool descriptorsHoldCell(const CellGrid& grid, std::span<const RunDescriptor> descriptors) {
    return maxSegmentsPerRow(grid.cellWidth) * grid.cellHeight <= descriptors.size();
}

std::uint32_t cellLinebytes(const ImageCut& cut, const CellGrid& grid, const std::uint8_t* start,
                            std::ptrdiff_t rowStep, std::span<RunDescriptor> descriptors, bool& runCoded) {
    runCoded = false;
    if (cut.transparent < 0) {
        return cut.plainLinebytes;
    }
    const std::uint32_t scanned = descriptorsHoldCell(grid, descriptors)
                                      ? scanTransparentRuns(start, grid.cellWidth, grid.cellHeight, rowStep,
                                                            descriptors, cut.transparent, cut.bitsPerPixel)
                                      : measureTransparentRuns(start, grid.cellWidth, grid.cellHeight, rowStep,
                                                               cut.transparent, cut.bitsPerPixel);
    if (scanned == 0) {
        return cut.plainLinebytes;
    }
    runCoded = true;
    return scanned;
}

}  // namespace zem
