#include "archive/pattern_cutter.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "driver/image_spec.hpp"
#include "driver/run_state.hpp"
#include "palette/color_registry.hpp"
#include "platform/binary_writer.hpp"
#include "platform/sjis_messages.hpp"
#include "platform/text_writer.hpp"

namespace zem {

namespace {

constexpr std::uint32_t kDescriptorSize = 4;
constexpr std::uint32_t kShortHeaderSize = 10;
constexpr std::uint32_t kLongHeaderSize = 14;
constexpr std::uint32_t kDirectColorExtra = 4;  // depth byte + blue, green, red of the key
constexpr std::uint32_t kRecordLengthField = 2;
constexpr std::uint32_t kLargestHeaderSize =
    kLongHeaderSize + ((kMaxNameLength + 5) & ~std::uint32_t{3}) + kDirectColorExtra;
constexpr std::int32_t kMaxPatternTotal = static_cast<std::int32_t>(kMaxWordValue);
constexpr int kColorValues = 256;

constexpr char kCellLineFormat[] =
    "width(%u,%u) height(%u/%u,%u) linebytes(%u) patsize(%lu), tcolor(%08Xh) offset(%+d,%+d)\n";
constexpr char kLastPatternFormat[] = "..#%d";
constexpr char kCellSizeFormat[] = "(%ux%u) ";

// Stored size of one segment: its descriptor plus the opaque bytes padded to 4.
constexpr std::uint64_t segmentSize(std::uint64_t opaqueBytes) {
    return (opaqueBytes + 7) & ~std::uint64_t{3};
}

// Size of a name block for a name of `length` bytes: the smallest multiple of 4 that
// holds the length byte, the name and at least one zero byte.
constexpr std::uint32_t nameBlockSize(std::size_t length) {
    return static_cast<std::uint32_t>((length + 5) & ~std::size_t{3});
}

// Bytes per pixel of a depth the archive stores, 0 for any other depth.
constexpr std::uint32_t bytesPerPixelOf(std::int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 8:
        case 16:
        case 24:
        case 32:
            return static_cast<std::uint32_t>(bitsPerPixel) / 8;
        default:
            return 0;
    }
}

// The largest value a pixel of the depth can hold through the 16-bit tcolor field
// without wrapping into a value that means something else.
constexpr std::int64_t largestTransparentValue(std::int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 24:
            return 0xFFFFFF;
        case 32:
            return std::numeric_limits<std::int32_t>::max();
        default:
            return kMaxWordValue;
    }
}

// The pixel rows of the image: row 0 is the bottom row, each next row `rowStep` bytes on.
struct ImageRows {
    std::uint8_t* bottomRow = nullptr;
    std::ptrdiff_t rowStep = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::uint8_t* row(std::uint32_t fromBottom) const {
        return bottomRow + static_cast<std::ptrdiff_t>(fromBottom) * rowStep;
    }
};

ImageRows imageRowsOf(const PatternSource& source) {
    if (source.bottomRow == nullptr || source.width == 0 || source.height == 0) {
        return {};
    }
    return ImageRows{source.bottomRow, source.rowStep, source.width, source.height};
}

// The cells of one image: their size and how many fit across and down.
struct CellGrid {
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    std::uint64_t strideX = 0;  // cellWidth + gapX
    std::uint64_t strideY = 0;  // cellHeight + gapY
    std::uint64_t columns = 0;
    std::uint64_t rows = 0;

    std::uint64_t cellCount() const { return columns * rows; }
    bool zeroStride() const { return strideX == 0 || strideY == 0; }
};

CellGrid layOutGrid(const ImageRows& image, const CellGeometry& geometry) {
    CellGrid grid;
    grid.cellWidth = geometry.cellWidth;
    if (grid.cellWidth == 0) {
        grid.cellWidth = geometry.divisionsX > 0 ? image.width / geometry.divisionsX : image.width;
    }
    grid.cellHeight = geometry.cellHeight;
    if (grid.cellHeight == 0) {
        grid.cellHeight = geometry.divisionsY > 0 ? image.height / geometry.divisionsY : image.height;
    }
    grid.strideX = std::uint64_t{grid.cellWidth} + geometry.gapX;
    grid.strideY = std::uint64_t{grid.cellHeight} + geometry.gapY;
    if (!grid.zeroStride()) {
        grid.columns = (std::uint64_t{image.width} + geometry.gapX) / grid.strideX;
        grid.rows = (std::uint64_t{image.height} + geometry.gapY) / grid.strideY;
    }
    return grid;
}

// First byte of the bottom row of the cell in row `cellRow` (from the top) and column
// `cellColumn`.
const std::uint8_t* cellStart(const ImageRows& image, const CellGrid& grid, std::uint64_t cellRow,
                              std::uint64_t cellColumn, std::uint32_t bytesPerPixel) {
    const std::uint64_t topFromTop = cellRow * grid.strideY;
    const std::uint64_t bottomFromBottom = std::uint64_t{image.height} - topFromTop - grid.cellHeight;
    const std::uint64_t firstByte = cellColumn * grid.strideX * bytesPerPixel;
    return image.row(static_cast<std::uint32_t>(bottomFromBottom)) + static_cast<std::ptrdiff_t>(firstByte);
}

// ---- color remap ----------------------------------------------------------------

// Pixels handled per step by the remap loops, unrolled so that the loop itself costs
// little next to the one load and store per pixel.
constexpr std::uint32_t kRemapUnroll = 8;

void markUsedValues(const ImageRows& image, std::array<bool, kColorValues>& used) {
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* pixel = image.row(y);
        std::uint32_t x = 0;
        for (; x + kRemapUnroll <= image.width; x += kRemapUnroll) {
            const std::uint8_t* p = pixel + x;
            used[p[0]] = true;
            used[p[1]] = true;
            used[p[2]] = true;
            used[p[3]] = true;
            used[p[4]] = true;
            used[p[5]] = true;
            used[p[6]] = true;
            used[p[7]] = true;
        }
        for (; x < image.width; ++x) {
            used[pixel[x]] = true;
        }
    }
}

// True when every used value keeps its own number, so the rewrite would change nothing.
bool mapsUsedValuesToThemselves(const std::array<bool, kColorValues>& used,
                                const std::array<std::uint8_t, kColorValues>& colorMap) {
    for (std::size_t value = 0; value < used.size(); ++value) {
        if (used[value] && colorMap[value] != value) {
            return false;
        }
    }
    return true;
}

void translatePixels(const ImageRows& image, const std::array<std::uint8_t, kColorValues>& colorMap) {
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint8_t* pixel = image.row(y);
        std::uint32_t x = 0;
        for (; x + kRemapUnroll <= image.width; x += kRemapUnroll) {
            std::uint8_t* p = pixel + x;
            const std::array<std::uint8_t, kRemapUnroll> mapped{colorMap[p[0]], colorMap[p[1]], colorMap[p[2]],
                                                                colorMap[p[3]], colorMap[p[4]], colorMap[p[5]],
                                                                colorMap[p[6]], colorMap[p[7]]};
            std::memcpy(p, mapped.data(), kRemapUnroll);
        }
        for (; x < image.width; ++x) {
            pixel[x] = colorMap[pixel[x]];
        }
    }
}

struct RemapResult {
    std::int32_t transparent = kNoTransparentIndex;
    std::int32_t usedColors = 0;
};

// Registers every palette entry the image uses and rewrites the pixels to archive
// palette indices (or keeps them, with `rawIndex`). Returns the transparent index in
// terms of the new pixel values.
RemapResult remapColors(ColorRegistry& registry, const ImageRows& image, const PatternSource& source,
                        const TransparentKey& key, bool rawIndex) {
    std::array<bool, kColorValues> used{};
    markUsedValues(image, used);

    RemapResult result;
    result.transparent = key.index;
    if (key.byColor) {
        result.transparent = kNoTransparentIndex;
    } else if (result.transparent >= 0 && result.transparent < kColorValues &&
               !used[static_cast<std::size_t>(result.transparent)]) {
        result.transparent = kNoTransparentIndex;
    }
    const std::int32_t transparentEntry = result.transparent;

    // A value without a palette entry has no color: it keeps its value as a raw index
    // and becomes black (archive index 0) otherwise.
    std::array<std::uint8_t, kColorValues> colorMap{};
    if (rawIndex) {
        for (int value = 0; value < kColorValues; ++value) {
            colorMap[static_cast<std::size_t>(value)] = static_cast<std::uint8_t>(value);
        }
    }

    const int entries = source.palette == nullptr ? 0 : std::clamp(source.paletteCount, 0, kColorValues);
    bool transparentFound = false;
    for (int i = 0; i < entries; ++i) {
        if (!used[static_cast<std::size_t>(i)]) {
            continue;
        }
        ++result.usedColors;
        const std::uint8_t* entry = source.palette + 4 * static_cast<std::size_t>(i);
        const std::uint8_t blue = entry[0];
        const std::uint8_t green = entry[1];
        const std::uint8_t red = entry[2];
        const int newIndex = rawIndex ? i : registry.registerColor(red, green, blue, i);
        colorMap[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(newIndex);
        if (transparentFound) {
            continue;
        }
        const bool isTransparent =
            key.byColor ? (red == key.red() && green == key.green() && blue == key.blue()) : i == transparentEntry;
        if (isTransparent) {
            result.transparent = newIndex;
            transparentFound = true;
        }
    }

    // A used transparent value beyond the palette turned black above, so it no longer
    // tells transparent pixels apart.
    if (!rawIndex && !key.byColor && !transparentFound && result.transparent >= 0 &&
        result.transparent < kColorValues) {
        result.transparent = kNoTransparentIndex;
    }
    if (!rawIndex && !mapsUsedValuesToThemselves(used, colorMap)) {
        translatePixels(image, colorMap);
    }
    return result;
}

// ---- row encoding -----------------------------------------------------------------

template <std::uint32_t Bytes>
std::uint32_t pixelValue(const std::uint8_t* pixel) {
    if constexpr (Bytes == 1) {
        return pixel[0];
    } else if constexpr (Bytes == 2) {
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8;
    } else if constexpr (Bytes == 3) {
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
    } else {
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16 |
               std::uint32_t{pixel[3]} << 24;
    }
}

RunDescriptor makeDescriptor(std::uint32_t transparentBytes, std::uint32_t opaqueBytes) {
    return RunDescriptor{static_cast<std::uint16_t>(transparentBytes), static_cast<std::uint16_t>(opaqueBytes)};
}

// Finds the ends of transparent and opaque runs in a row of pixels of `Bytes` bytes.
// Pixels of 1, 2 and 4 bytes are compared eight bytes at a time: each lane of a
// 64-bit word is XORed with the transparent value, and a lane is flagged exactly when
// it is zero. Three-byte pixels, and hosts that are not little-endian, go one pixel
// at a time. Positions and results are byte offsets within the row.
template <std::uint32_t Bytes>
class RunFinder {
public:
    RunFinder(std::uint32_t rowBytes, std::uint32_t transparent) : rowBytes_(rowBytes), transparent_(transparent) {
        if constexpr (kWordWise) {
            // A value wider than the pixel never matches a pixel.
            matchable_ = Bytes == 4 || std::uint64_t{transparent} < (std::uint64_t{1} << (8 * Bytes));
            std::uint64_t pattern = transparent;
            for (std::uint32_t width = 8 * Bytes; width < 64; width *= 2) {
                pattern |= pattern << width;
            }
            pattern_ = pattern;
        }
    }

    // First byte of `row` at or after `from` that starts an opaque pixel, or the row's end.
    std::uint32_t nextOpaque(const std::uint8_t* row, std::uint32_t from) const { return next(row, from, false); }
    // First byte of `row` at or after `from` that starts a transparent pixel, or the row's end.
    std::uint32_t nextTransparent(const std::uint8_t* row, std::uint32_t from) const { return next(row, from, true); }

private:
    static constexpr bool kWordWise = Bytes != 3 && std::endian::native == std::endian::little;
    static constexpr std::uint64_t laneLowBits() {
        std::uint64_t lowBits = 0;
        for (std::uint32_t lane = 0; lane < 8 / (Bytes == 3 ? 1 : Bytes); ++lane) {
            lowBits |= ((std::uint64_t{1} << (8 * Bytes - 1)) - 1) << (8 * Bytes * lane);
        }
        return lowBits;
    }
    static constexpr std::uint64_t kLowBits = laneLowBits();

    // High bit of each lane of `word` set exactly when the lane equals the transparent value.
    std::uint64_t equalLanes(std::uint64_t word) const {
        const std::uint64_t x = word ^ pattern_;
        return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
    }

    std::uint32_t next(const std::uint8_t* row, std::uint32_t from, bool wantTransparent) const {
        std::uint32_t at = from;
        if constexpr (kWordWise) {
            if (!matchable_) {
                return wantTransparent ? rowBytes_ : at;
            }
            constexpr std::uint32_t kWord = 8;
            while (at + kWord <= rowBytes_) {
                std::uint64_t word = 0;
                std::memcpy(&word, row + at, kWord);
                const std::uint64_t equal = equalLanes(word);
                const std::uint64_t hits = wantTransparent ? equal : ~equal & ~kLowBits;
                if (hits != 0) {
                    return at + static_cast<std::uint32_t>(std::countr_zero(hits)) / 8 / Bytes * Bytes;
                }
                at += kWord;
            }
        }
        for (; at < rowBytes_; at += Bytes) {
            if ((pixelValue<Bytes>(row + at) == transparent_) == wantTransparent) {
                return at;
            }
        }
        return rowBytes_;
    }

    std::uint32_t rowBytes_;
    std::uint32_t transparent_;
    std::uint64_t pattern_ = 0;
    bool matchable_ = true;
};

// The scan for one depth; the caller has checked that a row's bytes fit a descriptor
// count and that the buffer holds the worst case of the cell. Each segment is a run
// of transparent pixels followed by the run of opaque pixels that a transparent pixel
// (or the row's end) closes.
template <std::uint32_t Bytes>
std::uint32_t scanRows(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                       std::ptrdiff_t rowStep, RunDescriptor* descriptors, std::uint32_t transparent) {
    const std::uint32_t rowBytes = cellWidth * Bytes;
    const RunFinder<Bytes> finder(rowBytes, transparent);
    // Most cells of most images hold no transparent pixel at all: those need only the
    // search for one, not the segments.
    bool holdsTransparent = false;
    const std::uint8_t* row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight && !holdsTransparent; ++y) {
        if (y > 0) {
            row += rowStep;  // never past the cell's top row
        }
        holdsTransparent = finder.nextTransparent(row, 0) < rowBytes;
    }
    if (!holdsTransparent) {
        return 0;
    }
    std::uint64_t widest = 0;
    bool sawTransparent = false;
    row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;
        }
        std::uint64_t encoded = 0;
        std::uint32_t at = 0;
        for (;;) {
            const std::uint32_t opaqueStart = finder.nextOpaque(row, at);
            const std::uint32_t opaqueEnd =
                opaqueStart == rowBytes ? rowBytes : finder.nextTransparent(row, opaqueStart);
            const std::uint32_t transparentBytes = opaqueStart - at;
            const std::uint32_t opaqueBytes = opaqueEnd - opaqueStart;
            sawTransparent = sawTransparent || transparentBytes > 0;
            *descriptors++ = makeDescriptor(transparentBytes, opaqueBytes);
            encoded += segmentSize(opaqueBytes);
            if (opaqueEnd == rowBytes) {
                break;
            }
            at = opaqueEnd;
        }
        widest = std::max(widest, encoded);
    }
    if (!sawTransparent) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(widest, kScanUnencodable));
}

// Stores a descriptor at `at`, low byte first.
void storeDescriptor(std::uint8_t* at, std::uint32_t transparentBytes, std::uint32_t opaqueBytes) {
    at[0] = static_cast<std::uint8_t>(transparentBytes);
    at[1] = static_cast<std::uint8_t>(transparentBytes >> 8);
    at[2] = static_cast<std::uint8_t>(opaqueBytes);
    at[3] = static_cast<std::uint8_t>(opaqueBytes >> 8);
}

// Bytes that padding adds to `count` to reach a multiple of 4.
constexpr std::uint32_t paddingTo4(std::uint32_t count) {
    return (0U - count) & 3U;
}

// Writes `bytes` bytes through the writer's buffer with `fill`, which stores exactly
// that many. A piece larger than the buffer (wider than any archive row) is built
// apart and handed over whole.
template <typename Fill>
void writePiece(BinaryWriter& out, std::size_t bytes, Fill&& fill) {
    if (bytes > BinaryWriter::kBufferSize) {
        std::vector<std::uint8_t> piece(bytes);
        fill(piece.data());
        out.putBytes(piece);
        return;
    }
    if (std::uint8_t* room = out.claim(bytes)) {
        fill(room);
    }
}

// ---- records ----------------------------------------------------------------------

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

// The head of one record: the name block it carries and its headerSize.
struct RecordLayout {
    std::uint32_t nameBlock = 0;
    std::uint32_t headerSize = 0;
};

// Lays out the next record of the image, taking the name block when it is due.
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

void writeNameBlock(std::string_view name, std::uint32_t blockSize, BinaryWriter& out) {
    out.putByte(static_cast<std::uint8_t>(blockSize));
    out.putBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    out.putZeros(blockSize - 1 - name.size());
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
std::uint32_t cellLinebytes(const ImageCut& cut, const CellGrid& grid, const std::uint8_t* start,
                            std::ptrdiff_t rowStep, std::span<RunDescriptor> descriptors, bool& runCoded) {
    runCoded = false;
    if (cut.transparent < 0) {
        return cut.plainLinebytes;
    }
    const std::uint32_t scanned = scanTransparentRuns(start, grid.cellWidth, grid.cellHeight, rowStep, descriptors,
                                                      cut.transparent, cut.bitsPerPixel);
    if (scanned == 0) {
        return cut.plainLinebytes;
    }
    runCoded = true;
    return scanned;
}

// ---- limits -----------------------------------------------------------------------

// Checks what can be known without scanning: the pattern count, the cell size, the
// plain row length. Writes the failure line.
bool fitsWithoutScan(RunState& run, const ImageCut& cut, const CellGrid& grid) {
    const auto patternsBefore = static_cast<std::uint64_t>(std::max(run.patternTotal, 0));
    if (patternsBefore + grid.cellCount() > static_cast<std::uint64_t>(kMaxPatternTotal)) {
        run.readerError(kTooManyPatternsText);
        return false;
    }
    if (grid.cellWidth > kMaxWordValue || grid.cellHeight > kMaxWordValue || cut.plainLinebytes > kMaxWordValue) {
        run.readerError(kPatternTooLargeText);
        return false;
    }
    return true;
}

// The longest run-coded row a cell can give: every segment padded as far as it goes.
std::uint64_t worstLinebytes(const ImageCut& cut, const CellGrid& grid) {
    if (cut.transparent < 0) {
        return cut.plainLinebytes;
    }
    const std::uint64_t segments = maxSegmentsPerRow(grid.cellWidth);
    return std::max<std::uint64_t>(cut.plainLinebytes, segments * (kDescriptorSize + 3) + cut.rowBytes);
}

// Checks that every run-coded row fits its 16-bit field and that the memory total
// stays countable. Only an image whose worst case does not fit is scanned ahead.
bool fitsAfterScan(RunState& run, const ImageCut& cut, const CellGrid& grid, const CellGeometry& geometry,
                   const ImageRows& image, std::span<RunDescriptor> descriptors) {
    const std::uint64_t cells = grid.cellCount();
    const std::uint64_t worstRecord =
        kRecordLengthField + kLargestHeaderSize + grid.cellHeight * worstLinebytes(cut, grid);
    const std::uint64_t memoryRoom = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) -
                                     static_cast<std::uint64_t>(std::max(run.memoryTotal, 0));
    if (worstLinebytes(cut, grid) <= kMaxWordValue && cells * worstRecord <= memoryRoom) {
        return true;
    }
    ImageCut plan = cut;
    std::uint64_t imageBytes = 0;
    for (std::uint64_t r = 0; r < grid.rows; ++r) {
        for (std::uint64_t c = 0; c < grid.columns; ++c) {
            bool runCoded = false;
            const std::uint32_t linebytes = cellLinebytes(cut, grid, cellStart(image, grid, r, c, cut.bytesPerPixel),
                                                          image.rowStep, descriptors, runCoded);
            if (linebytes > kMaxWordValue) {
                run.readerError(kPatternTooLargeText);
                return false;
            }
            imageBytes += recordBytes(nextRecordLayout(plan, grid, geometry), grid, linebytes);
        }
    }
    if (imageBytes > memoryRoom) {
        run.readerError(kPatternDataTooLargeText);
        return false;
    }
    return true;
}

// ---- progress ---------------------------------------------------------------------

// The division height a record carries: the whole cell unless a smaller one is asked for.
std::uint32_t settledDivHeight(std::uint32_t requested, std::uint32_t cellHeight) {
    return requested == 0 || requested > cellHeight ? cellHeight : requested;
}

// Tells of a division height that was corrected or does not divide the cell evenly.
void noteDivHeight(RunState& run, std::uint32_t requested, std::uint32_t cellHeight) {
    if (requested == 0) {
        return;
    }
    if (requested > cellHeight) {
        run.messages->print(sjis::kDivCorrected, static_cast<int>(requested));
        return;
    }
    const std::uint32_t remainder = cellHeight % requested;
    if (remainder != 0) {
        run.messages->print(sjis::kDivRemainder, static_cast<int>(remainder));
    }
}

void printCellLine(RunState& run, const ImageCut& cut, const CellGrid& grid, const CellGeometry& geometry,
                   std::uint32_t linebytes) {
    run.messages->print(kCellLineFormat, grid.cellWidth, geometry.gapX, cut.divHeight, grid.cellHeight, geometry.gapY,
                        linebytes, static_cast<unsigned long>(std::uint64_t{linebytes} * grid.cellHeight),
                        static_cast<unsigned>(cut.transparent), geometry.offsetX, geometry.offsetY);
}

void printImageProgress(RunState& run, const CellGrid& grid, std::int32_t totalOnEntry) {
    if (run.patternTotal - totalOnEntry >= 2) {
        run.messages->print(kLastPatternFormat, run.patternTotal - 1);
    }
    run.messages->print(kCellSizeFormat, grid.cellWidth, grid.cellHeight);
}

// The descriptor buffer is measured against the run's memory budget like an image
// block, before it is allocated.
bool descriptorsFitBudget(const RunState& run, std::uint64_t count) {
    return count <= run.readers.maxImageBytes / sizeof(RunDescriptor);
}

// Runs the descriptor buffer through an allocation that may fail.
bool allocateDescriptors(std::vector<RunDescriptor>& descriptors, std::uint64_t count) {
    try {
        if (count > descriptors.max_size()) {
            return false;
        }
        descriptors.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

}  // namespace

std::uint32_t scanTransparentRuns(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                                  std::ptrdiff_t rowStep, std::span<RunDescriptor> descriptors,
                                  std::int32_t transparentValue, std::int32_t bitsPerPixel) {
    const std::uint32_t bytesPerPixel = bytesPerPixelOf(bitsPerPixel);
    if (bytesPerPixel == 0 || std::uint64_t{cellWidth} * bytesPerPixel > kMaxWordValue ||
        maxSegmentsPerRow(cellWidth) * cellHeight > descriptors.size()) {
        return kScanUnencodable;
    }
    if (transparentValue < 0 || cellWidth == 0 || cellHeight == 0) {
        return 0;
    }
    const auto transparent = static_cast<std::uint32_t>(transparentValue);
    RunDescriptor* out = descriptors.data();
    switch (bytesPerPixel) {
        case 1:
            return scanRows<1>(cellStart, cellWidth, cellHeight, rowStep, out, transparent);
        case 2:
            return scanRows<2>(cellStart, cellWidth, cellHeight, rowStep, out, transparent);
        case 3:
            return scanRows<3>(cellStart, cellWidth, cellHeight, rowStep, out, transparent);
        default:
            return scanRows<4>(cellStart, cellWidth, cellHeight, rowStep, out, transparent);
    }
}

void writeRunRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                  std::ptrdiff_t rowStep, std::uint32_t linebytes, std::span<const RunDescriptor> descriptors,
                  BinaryWriter& out) {
    std::size_t next = 0;
    const std::uint8_t* row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;
        }
        // First the row's segments and their stored size. A segment that would run
        // past the row, or that covers nothing, is not one the scan makes: the rest
        // of the row stays blank.
        const std::size_t first = next;
        std::uint64_t position = 0;
        std::uint64_t written = 0;
        while (position < rowBytes && next < descriptors.size()) {
            const RunDescriptor& segment = descriptors[next];
            if (position + segment.transparentBytes + segment.opaqueBytes > rowBytes ||
                segment.transparentBytes + segment.opaqueBytes == 0) {
                break;
            }
            ++next;
            position += std::uint64_t{segment.transparentBytes} + segment.opaqueBytes;
            written += segmentSize(segment.opaqueBytes);
        }
        const std::uint64_t stored = std::max<std::uint64_t>(written, linebytes);
        writePiece(out, static_cast<std::size_t>(stored), [&](std::uint8_t* at) {
            std::uint32_t offset = 0;
            for (std::size_t k = first; k < next; ++k) {
                const RunDescriptor& segment = descriptors[k];
                storeDescriptor(at, segment.transparentBytes, segment.opaqueBytes);
                at += kDescriptorSize;
                offset += segment.transparentBytes;
                if (segment.opaqueBytes > 0) {
                    std::memcpy(at, row + offset, segment.opaqueBytes);
                    at += segment.opaqueBytes;
                    offset += segment.opaqueBytes;
                    const std::uint32_t padding = paddingTo4(segment.opaqueBytes);
                    std::memset(at, 0, padding);
                    at += padding;
                }
            }
            std::memset(at, 0, static_cast<std::size_t>(stored - written));
        });
    }
}

void writePlainRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                    std::ptrdiff_t rowStep, std::uint32_t linebytes, BinaryWriter& out) {
    const std::uint64_t written = std::uint64_t{kDescriptorSize} + rowBytes;
    const std::uint64_t stored = std::max<std::uint64_t>(written, linebytes);
    const std::uint8_t* row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;
        }
        writePiece(out, static_cast<std::size_t>(stored), [&](std::uint8_t* at) {
            storeDescriptor(at, 0, rowBytes);
            std::memcpy(at + kDescriptorSize, row, rowBytes);
            std::memset(at + written, 0, static_cast<std::size_t>(stored - written));
        });
    }
}

bool cutPatterns(RunState& run, PatternSource& source, const CellGeometry& geometry, const TransparentKey& key,
                 bool halftone, bool rawIndex, std::int32_t bitsPerPixel, std::string_view name) {
    const std::int32_t totalOnEntry = run.patternTotal;
    const std::int32_t colorsOnEntry = run.registry.count();

    ImageCut cut;
    cut.bitsPerPixel = bitsPerPixel;
    cut.bytesPerPixel = bytesPerPixelOf(bitsPerPixel);
    if (cut.bytesPerPixel == 0) {
        run.readerError(kUnsupportedDepthText);
        return false;
    }
    cut.name = name.substr(0, std::min<std::size_t>(name.size(), kMaxNameLength));

    const ImageRows image = imageRowsOf(source);
    const bool remapped = bitsPerPixel == 8 && !halftone;
    RemapResult remap;
    remap.transparent = key.index;
    if (remapped) {
        remap = remapColors(run.registry, image, source, key, rawIndex);
    }
    cut.transparent = remap.transparent;
    // A negative value, or one that cannot reach the 16-bit field unchanged, makes no
    // pixel transparent: it is stored as "none".
    if (cut.transparent < 0 || cut.transparent > largestTransparentValue(bitsPerPixel)) {
        cut.transparent = kNoTransparentIndex;
    }

    const CellGrid grid = layOutGrid(image, geometry);
    cut.divHeight = settledDivHeight(geometry.divHeight, grid.cellHeight);
    const std::uint64_t rowBytes = std::uint64_t{grid.cellWidth} * cut.bytesPerPixel;
    cut.rowBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(rowBytes, kScanUnencodable));
    cut.plainLinebytes =
        static_cast<std::uint32_t>(std::min<std::uint64_t>((rowBytes + 7) & ~std::uint64_t{3}, kScanUnencodable));

    std::vector<RunDescriptor> descriptors;
    if (grid.cellCount() > 0) {
        if (!fitsWithoutScan(run, cut, grid)) {
            return false;
        }
        // Cells lie inside the image, so the buffer is never larger than the image's
        // own pixel count; no buffer is needed when nothing is transparent.
        const std::uint64_t needed = cut.transparent >= 0 ? maxSegmentsPerRow(grid.cellWidth) * grid.cellHeight : 0;
        if (!descriptorsFitBudget(run, needed) || !allocateDescriptors(descriptors, needed)) {
            run.readerError(kOutOfMemoryText);
            return false;
        }
        if (!fitsAfterScan(run, cut, grid, geometry, image, descriptors)) {
            return false;
        }
    }

    noteDivHeight(run, geometry.divHeight, grid.cellHeight);
    if (grid.zeroStride()) {
        run.messages->write(kEmptyCellNote);
    }

    for (std::uint64_t r = 0; r < grid.rows; ++r) {
        for (std::uint64_t c = 0; c < grid.columns; ++c) {
            const std::uint8_t* start = cellStart(image, grid, r, c, cut.bytesPerPixel);
            bool runCoded = false;
            const std::uint32_t linebytes = cellLinebytes(cut, grid, start, image.rowStep, descriptors, runCoded);
            if (run.verbosity >= 2) {
                printCellLine(run, cut, grid, geometry, linebytes);
            }
            const RecordLayout layout = nextRecordLayout(cut, grid, geometry);
            run.memoryTotal += static_cast<std::int32_t>(recordBytes(layout, grid, linebytes));

            writeRecordHead(cut, grid, geometry, key, layout, linebytes, run.archive);
            if (runCoded) {
                writeRunRows(start, cut.rowBytes, grid.cellHeight, image.rowStep, linebytes, descriptors, run.archive);
            } else {
                writePlainRows(start, cut.rowBytes, grid.cellHeight, image.rowStep, linebytes, run.archive);
            }
            ++run.patternTotal;
        }
    }

    if (run.verbosity == 1 && source.sequence == 0) {
        printImageProgress(run, grid, totalOnEntry);
    }
    if (remapped && run.verbosity >= 1 && source.sequence == 0) {
        run.messages->print(sjis::kColorSummary, remap.usedColors, run.registry.count() - colorsOnEntry,
                            run.registry.count());
    }
    return true;
}

}  // namespace zem
