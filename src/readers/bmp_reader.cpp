// The BMP reader.
//
// loadBmp opens the file (as written, then under the settings directory), checks its
// headers, and fills one LoadedBitmap block: a 40-byte info header, the palette and
// the pixel rows, bottom row first. In indexed mode the file's own indices are kept
// and enlarged by replication; in converting mode every output pixel is dithered to
// the halftone palette (8 bits) or to 16 bits, or written as direct color (24, 32),
// with the transparent color marked.
//
// Every size that comes from the file is computed in 64 bits and checked against
// the file's length before anything large is allocated, so a header that claims
// more than the file holds fails at once.
#include "readers/bmp_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/pattern_cutter.hpp"
#include "driver/image_spec.hpp"
#include "driver/run_state.hpp"
#include "palette/halftone_palette.hpp"
#include "platform/file.hpp"
#include "platform/sjis_messages.hpp"
#include "platform/worker_thread.hpp"
#include "readers/dither.hpp"
#include "readers/image_file.hpp"

namespace zem {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = LoadedBitmap::kInfoHeaderSize;
constexpr std::size_t kPaletteEntrySize = 4;
constexpr std::size_t kPaletteEntries = 256;
constexpr std::size_t kPaletteBytes = kPaletteEntries * kPaletteEntrySize;

// Offsets within the info header.
constexpr std::size_t kHeaderSizeField = 0;
constexpr std::size_t kWidthField = 4;
constexpr std::size_t kHeightField = 8;
constexpr std::size_t kPlanesField = 12;
constexpr std::size_t kBitCountField = 14;
constexpr std::size_t kCompressionField = 16;
constexpr std::size_t kColorsUsedField = 32;
// Offset of the pixel data offset within the file header.
constexpr std::size_t kDataOffsetField = 10;

// The marker written for transparent pixels of images dithered to the halftone palette.
constexpr std::uint8_t kTransparentMarker = 9;

// Rows are read in chunks of about this many bytes (at least one row).
constexpr std::uint64_t kReadChunkBytes = 1U << 18U;

// Largest block the reader will try to allocate.
constexpr std::uint64_t kMaxBlockBytes = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8U));
}

std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8U) |
           (static_cast<std::uint32_t>(p[2]) << 16U) | (static_cast<std::uint32_t>(p[3]) << 24U);
}

void set32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8U);
    p[2] = static_cast<std::uint8_t>(value >> 16U);
    p[3] = static_cast<std::uint8_t>(value >> 24U);
}

void set16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8U);
}

// a * b, or nothing when the product does not fit in 64 bits.
std::optional<std::uint64_t> checkedMul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return std::nullopt;
    }
    return product;
}

// Bytes of a row of `pixels` pixels at `bits` bits each, rounded up to whole 32-bit words.
std::optional<std::uint64_t> paddedRowBytes(std::uint64_t pixels, std::uint64_t bits) {
    const auto rowBits = checkedMul(pixels, bits);
    if (!rowBits || *rowBits > std::numeric_limits<std::uint64_t>::max() - 31) {
        return std::nullopt;
    }
    return ((*rowBits + 31) / 8) & ~std::uint64_t{3};
}

bool readExact(File& file, std::uint8_t* into, std::uint64_t count) {
    return std::fread(into, 1, count, file.get()) == count;
}

bool seekTo(File& file, std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) {
        return false;
    }
    return std::fseek(file.get(), static_cast<long>(position), SEEK_SET) == 0;
}

// The fields of the two file headers that the reader uses.
struct BmpHeaders {
    std::array<std::uint8_t, kInfoHeaderSize> info{};
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
};

// Reads and checks the headers in their fixed order; on failure returns the message.
const char* readHeaders(File& file, bool converting, BmpHeaders& headers) {
    std::array<std::uint8_t, kFileHeaderSize> fileHeader{};
    if (!readExact(file, fileHeader.data(), fileHeader.size())) {
        return sjis::kBmpInvalid;
    }
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') {
        return sjis::kBmpInvalid;
    }
    if (!readExact(file, headers.info.data(), headers.info.size())) {
        return sjis::kBmpInvalid;
    }
    const std::uint8_t* info = headers.info.data();
    headers.dataOffset = get32(fileHeader.data() + kDataOffsetField);
    headers.headerSize = get32(info + kHeaderSizeField);
    headers.width = static_cast<std::int32_t>(get32(info + kWidthField));
    headers.height = static_cast<std::int32_t>(get32(info + kHeightField));
    headers.planes = get16(info + kPlanesField);
    headers.bitCount = get16(info + kBitCountField);
    headers.compression = get32(info + kCompressionField);
    headers.colorsUsed = get32(info + kColorsUsedField);

    if (headers.headerSize < kInfoHeaderSize) {
        return sjis::kBmpInvalid;
    }
    if (headers.planes != 1) {
        return sjis::kBmpUnsupportedColors;
    }
    const std::uint16_t bits = headers.bitCount;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!indexed && !(bits == 24 && converting)) {
        return sjis::kBmpUnsupportedColors;
    }
    if (headers.compression != 0) {
        return sjis::kBmpCompressed;
    }
    // A top-down file (negative height) is read as well; an empty or negative width
    // or an empty height describes no image.
    if (headers.width <= 0 || headers.height == 0) {
        return sjis::kBmpInvalid;
    }
    return nullptr;
}

// Everything the fill needs, derived from the headers and the call's arguments.
struct Layout {
    std::uint32_t sourceBits = 0;  // 1, 4, 8 or 24
    bool indexedSource = true;
    bool converting = false;
    bool topDown = false;
    std::uint32_t depth = 8;  // output bits per pixel
    std::uint32_t zoom = 1;
    std::uint64_t fileWidth = 0;
    std::uint64_t fileHeight = 0;
    std::uint64_t zoomedWidth = 0;
    std::uint64_t zoomedHeight = 0;
    std::uint64_t sourceStride = 0;
    std::uint64_t outputStride = 0;
    std::uint64_t imageSize = 0;
    std::uint32_t tableEntries = 0;  // color-table entries the file holds (indexed files)
    std::uint32_t paletteCount = 0;  // entries in the block's palette
    std::uint64_t tablePosition = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t blockSize = 0;
};

enum class LayoutResult { ok, invalid, tooLarge };

LayoutResult computeLayout(const BmpHeaders& headers, bool converting, std::uint32_t zoom, std::uint32_t depth,
                           Layout& layout) {
    layout.sourceBits = headers.bitCount;
    layout.indexedSource = headers.bitCount <= 8;
    layout.converting = converting;
    layout.topDown = headers.height < 0;
    layout.depth = depth;
    layout.zoom = zoom;
    layout.fileWidth = static_cast<std::uint64_t>(headers.width);
    layout.fileHeight = layout.topDown ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(headers.height))
                                       : static_cast<std::uint64_t>(headers.height);
    layout.tablePosition = kFileHeaderSize + static_cast<std::uint64_t>(headers.headerSize);
    layout.dataOffset = headers.dataOffset;

    const auto sourceStride = paddedRowBytes(layout.fileWidth, layout.sourceBits);
    if (!sourceStride) {
        return LayoutResult::invalid;
    }
    layout.sourceStride = *sourceStride;

    if (layout.indexedSource) {
        const std::uint32_t fullTable = 1U << layout.sourceBits;
        const bool usedInRange = headers.colorsUsed >= 1 && headers.colorsUsed <= fullTable;
        layout.tableEntries = usedInRange ? headers.colorsUsed : fullTable;
    }
    layout.paletteCount = converting ? static_cast<std::uint32_t>(kPaletteEntries) : layout.tableEntries;

    // The zoomed size has to fit the signed 32-bit fields of the info header.
    constexpr std::uint64_t kMaxDimension = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const auto zoomedWidth = checkedMul(layout.fileWidth, zoom);
    const auto zoomedHeight = checkedMul(layout.fileHeight, zoom);
    if (!zoomedWidth || !zoomedHeight || *zoomedWidth > kMaxDimension || *zoomedHeight > kMaxDimension) {
        return LayoutResult::tooLarge;
    }
    layout.zoomedWidth = *zoomedWidth;
    layout.zoomedHeight = *zoomedHeight;
    const auto outputStride = paddedRowBytes(layout.zoomedWidth, depth);
    if (!outputStride) {
        return LayoutResult::tooLarge;
    }
    layout.outputStride = *outputStride;
    const auto imageSize = checkedMul(layout.outputStride, layout.zoomedHeight);
    const std::uint64_t head = kInfoHeaderSize + std::uint64_t{layout.paletteCount} * kPaletteEntrySize;
    if (!imageSize || *imageSize > kMaxBlockBytes - head) {
        return LayoutResult::tooLarge;
    }
    layout.imageSize = *imageSize;
    layout.blockSize = head + layout.imageSize;
    return LayoutResult::ok;
}

// True when the file is long enough for the color table and every pixel row, so
// that a header claiming more than the file holds fails before any allocation.
bool fileHoldsImage(const File& file, const Layout& layout) {
    const auto remaining = file.remainingBytes();
    if (!remaining) {
        return true;  // not seekable: the reads find out
    }
    const std::uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + *remaining;
    // A true-color file has no table that is read, so its header may skip past the end.
    const std::uint64_t tableEnd = layout.tablePosition + std::uint64_t{layout.tableEntries} * kPaletteEntrySize;
    if (layout.indexedSource && tableEnd > fileSize) {
        return false;
    }
    const auto pixelBytes = checkedMul(layout.sourceStride, layout.fileHeight);
    return pixelBytes && layout.dataOffset <= fileSize && *pixelBytes <= fileSize - layout.dataOffset;
}

void writeInfoHeader(const BmpHeaders& headers, const Layout& layout, std::uint8_t* block) {
    std::memcpy(block, headers.info.data(), kInfoHeaderSize);
    set32(block + kHeaderSizeField, static_cast<std::uint32_t>(kInfoHeaderSize));
    set32(block + kWidthField, static_cast<std::uint32_t>(layout.zoomedWidth));
    set32(block + kHeightField, static_cast<std::uint32_t>(layout.zoomedHeight));
    set16(block + kBitCountField, static_cast<std::uint16_t>(layout.depth));
    set32(block + kColorsUsedField, layout.paletteCount);
}

// Reads the pixel rows chunk by chunk and hands each file row, with the number of the
// block row it belongs to (0 = bottom), to `convertRow`. While one chunk is converted
// the next is read on the worker thread, into the other of two buffers.
class RowReader {
public:
    RowReader(File& file, const Layout& layout) : file_(file), layout_(layout) {}

    // Throws std::bad_alloc when the buffers cannot be had.
    void allocate() {
        rowsPerChunk_ = std::clamp<std::uint64_t>(kReadChunkBytes / layout_.sourceStride, 1, layout_.fileHeight);
        buffers_[0].resize(rowsPerChunk_ * layout_.sourceStride);
        if (rowsPerChunk_ < layout_.fileHeight) {
            buffers_[1].resize(rowsPerChunk_ * layout_.sourceStride);
        }
    }

    template <typename ConvertRow>
    bool forEachRow(ConvertRow&& convertRow) {
        std::uint64_t rows = std::min(rowsPerChunk_, layout_.fileHeight);
        if (!readExact(file_, buffers_[0].data(), rows * layout_.sourceStride)) {
            return false;
        }
        std::uint64_t fileRow = 0;
        unsigned current = 0;
        while (rows > 0) {
            const std::uint64_t nextRows = std::min(rowsPerChunk_, layout_.fileHeight - fileRow - rows);
            nextRead_ = true;
            if (nextRows > 0) {
                std::uint8_t* into = buffers_[current ^ 1U].data();
                worker_.start(
                    [this, into, nextRows] { nextRead_ = readExact(file_, into, nextRows * layout_.sourceStride); });
            }
            const std::uint8_t* chunk = buffers_[current].data();
            for (std::uint64_t r = 0; r < rows; ++r, ++fileRow) {
                const std::uint64_t blockRow = layout_.topDown ? layout_.fileHeight - 1 - fileRow : fileRow;
                convertRow(chunk + r * layout_.sourceStride, blockRow);
            }
            worker_.wait();
            if (!nextRead_) {
                return false;
            }
            rows = nextRows;
            current ^= 1U;
        }
        return true;
    }

private:
    File& file_;
    const Layout& layout_;
    std::array<std::vector<std::uint8_t>, 2> buffers_;
    std::uint64_t rowsPerChunk_ = 1;
    bool nextRead_ = true;  // set by the worker's read
    // Last, so that it is stopped (and its job finished) before the buffers go.
    WorkerThread worker_;
};

// The pixels of one source byte, leftmost first: eight indices of a 1-bit byte, two
// of a 4-bit byte, by byte value.
constexpr std::array<std::array<std::uint8_t, 8>, 256> buildBitPixels() {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (unsigned k = 0; k < 8; ++k) {
            table[byte][k] = static_cast<std::uint8_t>((byte >> (7 - k)) & 1U);
        }
    }
    return table;
}
constexpr std::array<std::array<std::uint8_t, 2>, 256> buildNibblePixels() {
    std::array<std::array<std::uint8_t, 2>, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        table[byte][0] = static_cast<std::uint8_t>(byte >> 4U);
        table[byte][1] = static_cast<std::uint8_t>(byte & 0x0FU);
    }
    return table;
}
constexpr auto kBitPixels = buildBitPixels();
constexpr auto kNibblePixels = buildNibblePixels();

// Writes the palette indices of one source row (1, 4 or 8 bits per pixel) into
// `indices`, one byte per pixel, leftmost pixel first: whole source bytes through the
// tables above, the pixels of a last partial byte one by one.
void unpackIndices(const std::uint8_t* row, std::uint32_t bits, std::uint64_t width, std::uint8_t* indices) {
    if (bits == 8) {
        std::memcpy(indices, row, width);
        return;
    }
    const unsigned perByte = 8 / bits;
    const std::uint64_t wholeBytes = width / perByte;
    if (bits == 1) {
        for (std::uint64_t b = 0; b < wholeBytes; ++b) {
            std::memcpy(indices + 8 * b, kBitPixels[row[b]].data(), 8);
        }
    } else {
        for (std::uint64_t b = 0; b < wholeBytes; ++b) {
            std::memcpy(indices + 2 * b, kNibblePixels[row[b]].data(), 2);
        }
    }
    const unsigned mask = (1U << bits) - 1U;
    for (std::uint64_t j = wholeBytes * perByte; j < width; ++j) {
        const unsigned shift = (perByte - 1 - static_cast<unsigned>(j % perByte)) * bits;
        indices[j] = static_cast<std::uint8_t>((row[j / perByte] >> shift) & mask);
    }
}

// ---------------------------------------------------------------- indexed mode

// 8-bit file at zoom 1: the file's rows are already the output rows.
bool readIndexedDirect(File& file, const Layout& layout, std::uint8_t* pixels) {
    if (!seekTo(file, layout.dataOffset) || !readExact(file, pixels, layout.imageSize)) {
        return false;
    }
    const std::uint64_t stride = layout.outputStride;
    if (layout.topDown) {
        for (std::uint64_t low = 0, high = layout.fileHeight - 1; low < high; ++low, --high) {
            std::swap_ranges(pixels + low * stride, pixels + (low + 1) * stride, pixels + high * stride);
        }
    }
    return true;
}

// Sets the bytes between the last pixel of each output row and the end of its stride
// to zero: the block is not cleared when allocated, and in the single read they hold
// the file's own row padding, which is not part of the image.
void clearRowPadding(const Layout& layout, std::uint8_t* pixels) {
    const std::uint64_t pixelBytes = layout.zoomedWidth * (layout.depth / 8);
    const std::uint64_t padding = layout.outputStride - pixelBytes;
    if (padding == 0) {
        return;
    }
    for (std::uint64_t row = 0; row < layout.zoomedHeight; ++row) {
        std::memset(pixels + row * layout.outputStride + pixelBytes, 0, static_cast<std::size_t>(padding));
    }
}

bool readIndexedZoomed(File& file, const Layout& layout, std::uint8_t* pixels, RowReader& reader,
                       std::vector<std::uint8_t>& indices) {
    if (!seekTo(file, layout.dataOffset)) {
        return false;
    }
    const std::uint32_t zoom = layout.zoom;
    return reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
        std::uint8_t* first = pixels + blockRow * zoom * layout.outputStride;
        if (zoom == 1) {
            unpackIndices(row, layout.sourceBits, layout.fileWidth, first);
            return;
        }
        unpackIndices(row, layout.sourceBits, layout.fileWidth, indices.data());
        std::uint8_t* out = first;
        for (std::uint64_t j = 0; j < layout.fileWidth; ++j, out += zoom) {
            std::memset(out, indices[j], zoom);
        }
        for (std::uint32_t copy = 1; copy < zoom; ++copy) {
            std::memcpy(first + copy * layout.outputStride, first, layout.zoomedWidth);
        }
    });
}

// ---------------------------------------------------------------- converting mode

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool transparent = false;
};

// The dither phases of every output column and row, anchored to the cell grid.
struct DitherPhases {
    std::vector<std::uint8_t> column;  // (x mod horizontal period) mod 8, per output column
    std::uint64_t verticalPeriod = 0;
    bool countsBy8 = false;  // every column phase is x mod 8
    bool countsBy4 = false;  // every column phase is x mod 4 once reduced to 0..3

    unsigned rowPhase(std::uint64_t y) const {
        return verticalPeriod == 0 ? 0U : static_cast<unsigned>((y % verticalPeriod) & 7U);
    }
};

std::uint64_t ditherPeriod(std::uint32_t cellSize, std::uint32_t gap, std::uint32_t divisions,
                           std::uint64_t zoomedSize) {
    if (cellSize != 0) {
        return std::uint64_t{cellSize} + gap;
    }
    if (divisions > 0) {
        return zoomedSize / divisions;
    }
    return zoomedSize;
}

DitherPhases computePhases(const CellGeometry& geometry, const Layout& layout) {
    DitherPhases phases;
    const std::uint64_t horizontal =
        ditherPeriod(geometry.cellWidth, geometry.gapX, geometry.divisionsX, layout.zoomedWidth);
    phases.verticalPeriod = ditherPeriod(geometry.cellHeight, geometry.gapY, geometry.divisionsY, layout.zoomedHeight);
    phases.column.assign(layout.zoomedWidth, 0);
    if (horizontal != 0) {
        std::uint64_t inPeriod = 0;
        for (std::uint8_t& phase : phases.column) {
            phase = static_cast<std::uint8_t>(inPeriod & 7U);
            if (++inPeriod == horizontal) {
                inPeriod = 0;
            }
        }
    }
    phases.countsBy8 = true;
    phases.countsBy4 = true;
    for (std::size_t x = 0; x < phases.column.size(); ++x) {
        phases.countsBy8 = phases.countsBy8 && phases.column[x] == (x & 7U);
        phases.countsBy4 = phases.countsBy4 && (phases.column[x] & 3U) == (x & 3U);
    }
    return phases;
}

// The key as the converting loops test it.
struct KeyTest {
    bool byColor = false;
    Color color;
    std::int32_t index = kNoTransparentIndex;

    bool matchesColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        return byColor && red == color.red && green == color.green && blue == color.blue;
    }
};

// Writes one output row from the colors of a source row. `colorAt(j)` gives source
// pixel j; each of its zoom copies is converted at its own column phase.
template <typename ColorAt>
bool convertRow(ColorAt&& colorAt, const Layout& layout, const DitherPhases& phases, unsigned rowPhase,
                std::uint8_t* out) {
    const std::uint32_t zoom = layout.zoom;
    const std::uint8_t* columnPhase = phases.column.data();
    bool matched = false;
    switch (layout.depth) {
        case 8: {
            const HalftoneCell* cells = halftoneCells.data() + std::size_t{rowPhase} * 8;
            for (std::uint64_t j = 0; j < layout.fileWidth; ++j) {
                const Color c = colorAt(j);
                if (c.transparent) {
                    std::memset(out, kTransparentMarker, zoom);
                    out += zoom;
                    columnPhase += zoom;
                    continue;
                }
                for (std::uint32_t z = 0; z < zoom; ++z) {
                    *out++ = halftoneInCell(cells[*columnPhase++], c.red, c.green, c.blue);
                }
            }
            break;
        }
        case 16: {
            const SixteenCell* cells = sixteenCells.data() + std::size_t{rowPhase & 3U} * 4;
            for (std::uint64_t j = 0; j < layout.fileWidth; ++j) {
                const Color c = colorAt(j);
                if (c.transparent) {
                    matched = true;
                    const auto packed =
                        static_cast<std::uint16_t>(((c.red >> 3U) << 10U) | ((c.green >> 3U) << 5U) | (c.blue >> 3U));
                    for (std::uint32_t z = 0; z < zoom; ++z, out += 2) {
                        set16(out, packed);
                    }
                    columnPhase += zoom;
                    continue;
                }
                for (std::uint32_t z = 0; z < zoom; ++z, out += 2) {
                    set16(out, sixteenInCell(cells[*columnPhase++ & 3U], c.red, c.green, c.blue));
                }
            }
            break;
        }
        default: {
            const bool withPad = layout.depth == 32;
            for (std::uint64_t j = 0; j < layout.fileWidth; ++j) {
                const Color c = colorAt(j);
                matched = matched || c.transparent;
                for (std::uint32_t z = 0; z < zoom; ++z) {
                    *out++ = c.blue;
                    *out++ = c.green;
                    *out++ = c.red;
                    if (withPad) {
                        *out++ = 0;
                    }
                }
            }
            break;
        }
    }
    return matched;
}

// Repeats each of the `width` blue-green-red pixels of `row` `zoom` times.
void widenRow(const std::uint8_t* row, std::uint64_t width, std::uint32_t zoom, std::uint8_t* out) {
    for (std::uint64_t j = 0; j < width; ++j, row += 3) {
        for (std::uint32_t z = 0; z < zoom; ++z, out += 3) {
            std::memcpy(out, row, 3);
        }
    }
}

// One output row from a row of blue-green-red pixels as wide as the zoomed image:
// whole rows go through the row dither (or are copied as they are at 24 bits), then
// the pixels of the key's color, if any, are marked. Returns whether one was found.
bool convertTrueColorRow(const std::uint8_t* row, const Layout& layout, const DitherPhases& phases, unsigned rowPhase,
                         const KeyTest& test, std::uint8_t* out) {
    const std::size_t width = static_cast<std::size_t>(layout.zoomedWidth);
    switch (layout.depth) {
        case 8:
            ditherRowToHalftone(row, width, phases.countsBy8 ? nullptr : phases.column.data(), rowPhase, out);
            break;
        case 16:
            ditherRowTo16(row, width, phases.countsBy4 ? nullptr : phases.column.data(), rowPhase, out);
            break;
        case 24:
            std::memcpy(out, row, 3 * width);
            break;
        default:
            widenRowTo32(row, width, out);
            break;
    }
    if (!test.byColor) {
        return false;
    }
    bool matched = false;
    const auto packed = static_cast<std::uint16_t>(((test.color.red >> 3U) << 10U) | ((test.color.green >> 3U) << 5U) |
                                                   (test.color.blue >> 3U));
    for (std::size_t j = 0; j < width; ++j) {
        const std::uint8_t* p = row + 3 * j;
        if (!test.matchesColor(p[2], p[1], p[0])) {
            continue;
        }
        matched = true;
        if (layout.depth == 8) {
            out[j] = kTransparentMarker;
        } else if (layout.depth == 16) {
            set16(out + 2 * j, packed);
        }
    }
    return matched;
}

// A key given by color leaves its pixel value in the key's index at 16, 24 and 32
// bits when some pixel had the color, and -1 otherwise (always -1 at 8 bits).
void writeBackKey(TransparentKey& key, std::uint32_t depth, bool matched) {
    if (!key.byColor) {
        return;
    }
    key.index = kNoTransparentIndex;
    if (matched && depth == 16) {
        key.index = ((key.red() >> 3) << 10) | ((key.green() >> 3) << 5) | (key.blue() >> 3);
    } else if (matched && depth > 16) {
        key.index = (key.red() << 16) | (key.green() << 8) | key.blue();
    }
}

// An indexed file's pixel depends only on its index and its two phases, so its
// output values are looked up in a table of all 64 (8 bits) or 16 (16 bits) phase
// cells times 256 indices, built once per image. Transparent indices hold the marker
// (8 bits) or their undithered color (16 bits).
template <typename Pixel>
void convertIndexedRows(const Layout& layout, const DitherPhases& phases, const std::vector<Pixel>& table,
                        unsigned phaseMask, std::uint8_t* pixels, const std::uint8_t* index, std::uint64_t blockRow) {
    const std::uint32_t zoom = layout.zoom;
    const unsigned phases1D = phaseMask + 1;
    for (std::uint32_t copy = 0; copy < zoom; ++copy) {
        const std::uint64_t outRow = blockRow * zoom + copy;
        const unsigned rowPhase = phases.rowPhase(layout.zoomedHeight - 1 - outRow) & phaseMask;
        const Pixel* rowTable = table.data() + std::size_t{rowPhase} * phases1D * kPaletteEntries;
        const std::uint8_t* columnPhase = phases.column.data();
        std::uint8_t* out = pixels + outRow * layout.outputStride;
        for (std::uint64_t j = 0; j < layout.fileWidth; ++j) {
            const unsigned value = index[j];
            for (std::uint32_t z = 0; z < zoom; ++z) {
                const Pixel pixel = rowTable[((*columnPhase++ & phaseMask) << 8U) | value];
                if constexpr (sizeof(Pixel) == 1) {
                    *out++ = pixel;
                } else {
                    set16(out, pixel);
                    out += 2;
                }
            }
        }
    }
}

bool readIndexedConverting(const Layout& layout, const DitherPhases& phases,
                           const std::array<Color, kPaletteEntries>& entries, TransparentKey& key, std::uint8_t* pixels,
                           RowReader& reader, std::vector<std::uint8_t>& indices) {
    std::array<bool, kPaletteEntries> seen{};
    bool ok = false;
    if (layout.depth == 8) {
        std::vector<std::uint8_t> table(8 * 8 * kPaletteEntries);
        for (unsigned cell = 0; cell < 64; ++cell) {
            const std::uint8_t threshold = threshold8x8[cell / 8][cell % 8];
            for (std::size_t i = 0; i < kPaletteEntries; ++i) {
                const Color& c = entries[i];
                table[cell * kPaletteEntries + i] =
                    c.transparent ? kTransparentMarker : halftoneAtThreshold(c.red, c.green, c.blue, threshold);
            }
        }
        ok = reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
            unpackIndices(row, layout.sourceBits, layout.fileWidth, indices.data());
            convertIndexedRows(layout, phases, table, 7U, pixels, indices.data(), blockRow);
        });
    } else {
        std::vector<std::uint16_t> table(4 * 4 * kPaletteEntries);
        for (unsigned cell = 0; cell < 16; ++cell) {
            const unsigned threshold = threshold4x4[cell / 4][cell % 4] >> 1U;
            for (std::size_t i = 0; i < kPaletteEntries; ++i) {
                const Color& c = entries[i];
                table[cell * kPaletteEntries + i] =
                    c.transparent
                        ? static_cast<std::uint16_t>(((c.red >> 3U) << 10U) | ((c.green >> 3U) << 5U) | (c.blue >> 3U))
                        : sixteenAtThreshold(c.red, c.green, c.blue, threshold);
            }
        }
        ok = reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
            unpackIndices(row, layout.sourceBits, layout.fileWidth, indices.data());
            if (key.byColor) {
                for (std::uint64_t j = 0; j < layout.fileWidth; ++j) {
                    seen[indices[j]] = true;
                }
            }
            convertIndexedRows(layout, phases, table, 3U, pixels, indices.data(), blockRow);
        });
    }
    if (!ok) {
        return false;
    }
    bool matched = false;
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
        matched = matched || (seen[i] && entries[i].transparent);
    }
    writeBackKey(key, layout.depth, matched);
    return true;
}

bool readConverting(File& file, const Layout& layout, const CellGeometry& geometry, TransparentKey& key,
                    const std::array<std::uint8_t, kPaletteBytes>& sourcePalette, std::uint8_t* pixels,
                    RowReader& reader, std::vector<std::uint8_t>& indices) {
    if (!seekTo(file, layout.dataOffset)) {
        return false;
    }
    KeyTest test;
    test.byColor = key.byColor;
    test.color = Color{key.red(), key.green(), key.blue(), false};
    test.index = key.index;
    // At 8 bits an indexed file's pixels of the key's index are transparent as well.
    const bool keyByIndex = layout.depth == 8 && layout.indexedSource;

    // The colors of an indexed file's 256 possible indices, with their transparency.
    std::array<Color, kPaletteEntries> entries{};
    if (layout.indexedSource) {
        for (std::size_t i = 0; i < kPaletteEntries; ++i) {
            const std::uint8_t* e = sourcePalette.data() + i * kPaletteEntrySize;
            Color& c = entries[i];
            c = Color{e[2], e[1], e[0], false};
            c.transparent =
                test.matchesColor(c.red, c.green, c.blue) || (keyByIndex && static_cast<std::int32_t>(i) == test.index);
        }
    }

    const DitherPhases phases = computePhases(geometry, layout);
    if (layout.indexedSource && layout.depth <= 16) {
        return readIndexedConverting(layout, phases, entries, key, pixels, reader, indices);
    }
    bool matched = false;
    if (!layout.indexedSource) {
        // At a zoom above 1 each source row is first widened to the zoomed width, so
        // that every output row is one whole-row conversion.
        std::vector<std::uint8_t> widened(layout.zoom > 1 ? 3 * layout.zoomedWidth : 0);
        const bool ok = reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
            const std::uint8_t* source = row;
            if (layout.zoom > 1) {
                widenRow(row, layout.fileWidth, layout.zoom, widened.data());
                source = widened.data();
            }
            for (std::uint32_t copy = 0; copy < layout.zoom; ++copy) {
                const std::uint64_t outRow = blockRow * layout.zoom + copy;
                const unsigned rowPhase = phases.rowPhase(layout.zoomedHeight - 1 - outRow);
                matched |=
                    convertTrueColorRow(source, layout, phases, rowPhase, test, pixels + outRow * layout.outputStride);
            }
        });
        if (!ok) {
            return false;
        }
        writeBackKey(key, layout.depth, matched);
        return true;
    }
    const bool ok = reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
        if (layout.indexedSource) {
            unpackIndices(row, layout.sourceBits, layout.fileWidth, indices.data());
        }
        for (std::uint32_t copy = 0; copy < layout.zoom; ++copy) {
            const std::uint64_t outRow = blockRow * layout.zoom + copy;
            const unsigned rowPhase = phases.rowPhase(layout.zoomedHeight - 1 - outRow);
            std::uint8_t* out = pixels + outRow * layout.outputStride;
            if (layout.indexedSource) {
                const std::uint8_t* index = indices.data();
                matched |=
                    convertRow([&](std::uint64_t j) { return entries[index[j]]; }, layout, phases, rowPhase, out);
            } else {
                matched |= convertRow(
                    [&](std::uint64_t j) {
                        const std::uint8_t* p = row + 3 * j;
                        return Color{p[2], p[1], p[0], test.matchesColor(p[2], p[1], p[0])};
                    },
                    layout, phases, rowPhase, out);
            }
        }
    });
    if (!ok) {
        return false;
    }
    writeBackKey(key, layout.depth, matched);
    return true;
}

// ---------------------------------------------------------------- the load

const char* fillBitmap(RunState& run, File& file, const BmpHeaders& headers, const Layout& layout,
                       const CellGeometry& geometry, TransparentKey& key, LoadedBitmap& bitmap) {
    if (layout.blockSize > run.readers.maxImageBytes) {
        return kReaderOutOfMemory;
    }
    RowReader reader(file, layout);
    std::vector<std::uint8_t> indices;
    try {
        bitmap.block = ByteBlock(static_cast<std::size_t>(layout.blockSize));
        const bool direct = !layout.converting && layout.sourceBits == 8 && layout.zoom == 1;
        if (!direct) {
            reader.allocate();
            indices.resize(layout.fileWidth);
        }
    } catch (const std::bad_alloc&) {
        return kReaderOutOfMemory;
    } catch (const std::length_error&) {
        return kReaderOutOfMemory;
    }

    std::uint8_t* block = bitmap.block.data();
    writeInfoHeader(headers, layout, block);
    std::uint8_t* palette = block + kInfoHeaderSize;
    const std::uint64_t tableBytes = std::uint64_t{layout.tableEntries} * kPaletteEntrySize;
    if (layout.indexedSource) {
        std::uint8_t* into = layout.converting ? run.readers.sourcePalette.data() : palette;
        if (!seekTo(file, layout.tablePosition) || !readExact(file, into, tableBytes)) {
            return kReaderUnexpectedEnd;
        }
    }
    std::uint8_t* pixels = palette + std::uint64_t{layout.paletteCount} * kPaletteEntrySize;

    try {
        bool ok = false;
        if (!layout.converting) {
            ok = layout.sourceBits == 8 && layout.zoom == 1 ? readIndexedDirect(file, layout, pixels)
                                                            : readIndexedZoomed(file, layout, pixels, reader, indices);
        } else {
            std::memcpy(palette, halftonePalette.data(), kPaletteBytes);
            if (key.byColor) {
                key.index = kNoTransparentIndex;
            }
            ok = readConverting(file, layout, geometry, key, run.readers.sourcePalette, pixels, reader, indices);
        }
        if (!ok) {
            return kReaderUnexpectedEnd;
        }
        clearRowPadding(layout, pixels);
        return nullptr;
    } catch (const std::bad_alloc&) {
        return kReaderOutOfMemory;
    }
}

}  // namespace

std::int32_t LoadedBitmap::width() const {
    return block.size() < kInfoHeaderSize ? 0 : static_cast<std::int32_t>(get32(block.data() + kWidthField));
}

std::int32_t LoadedBitmap::height() const {
    return block.size() < kInfoHeaderSize ? 0 : static_cast<std::int32_t>(get32(block.data() + kHeightField));
}

std::int32_t LoadedBitmap::bitCount() const {
    return block.size() < kInfoHeaderSize ? 0 : get16(block.data() + kBitCountField);
}

std::int32_t LoadedBitmap::paletteCount() const {
    return block.size() < kInfoHeaderSize ? 0 : static_cast<std::int32_t>(get32(block.data() + kColorsUsedField));
}

std::uint32_t LoadedBitmap::stride() const {
    const auto rowBytes = paddedRowBytes(static_cast<std::uint32_t>(std::max(width(), 0)),
                                         static_cast<std::uint32_t>(std::max(bitCount(), 0)));
    return rowBytes ? static_cast<std::uint32_t>(*rowBytes) : 0U;
}

std::optional<LoadedBitmap> loadBmp(RunState& run, std::string_view path, const CellGeometry& geometry,
                                    TransparentKey& key, bool halftone, std::uint32_t zoom, std::int32_t bitsPerPixel) {
    File file = openImageFile(run, path);
    if (!file) {
        run.readerError(kReaderCouldNotOpen);
        return std::nullopt;
    }
    // Output depths other than 16, 24 and 32 are taken as 8.
    const std::uint32_t depth =
        bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32 ? static_cast<std::uint32_t>(bitsPerPixel) : 8U;
    const bool converting = halftone || depth > 8;
    // The statement interpreter never passes a zoom below 1; treat one as 1.
    const std::uint32_t safeZoom = std::max<std::uint32_t>(zoom, 1);

    BmpHeaders headers;
    if (const char* failure = readHeaders(file, converting, headers)) {
        run.readerError(failure);
        return std::nullopt;
    }
    Layout layout;
    switch (computeLayout(headers, converting, safeZoom, depth, layout)) {
        case LayoutResult::invalid:
            run.readerError(sjis::kBmpInvalid);
            return std::nullopt;
        case LayoutResult::tooLarge:
            if (!fileHoldsImage(file, layout)) {
                run.readerError(kReaderUnexpectedEnd);
            } else {
                run.readerError(kReaderOutOfMemory);
            }
            return std::nullopt;
        case LayoutResult::ok:
            break;
    }
    if (!fileHoldsImage(file, layout)) {
        run.readerError(kReaderUnexpectedEnd);
        return std::nullopt;
    }
    LoadedBitmap bitmap;
    if (const char* failure = fillBitmap(run, file, headers, layout, geometry, key, bitmap)) {
        run.readerError(failure);
        return std::nullopt;
    }
    return bitmap;
}

bool cutBmp(RunState& run, LoadedBitmap& bitmap, const CellGeometry& geometry, const TransparentKey& key, bool halftone,
            bool rawIndex, std::int32_t bitsPerPixel, std::string_view name) {
    PatternSource source;
    source.bitsPerPixel = bitmap.bitCount();
    source.palette = bitmap.palette();
    source.paletteCount = bitmap.paletteCount();
    source.bottomRow = bitmap.pixels();
    source.rowStep = static_cast<std::ptrdiff_t>(bitmap.stride());
    source.width = static_cast<std::uint32_t>(std::max(bitmap.width(), 0));
    source.height = static_cast<std::uint32_t>(std::max(bitmap.height(), 0));
    source.sequence = 0;
    return cutPatterns(run, source, geometry, key, halftone, rawIndex, bitsPerPixel, name);
}

}  // namespace zem
