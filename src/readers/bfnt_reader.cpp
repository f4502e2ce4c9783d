// The BFNT+ reader.
//
// File layout: a 32-byte header, an extension block of tagged records, an optional
// palette (entries stored blue, red, green) and the character rows, top row first,
// packed from the most significant bits down. The file is read strictly in order.
#include "readers/bfnt_reader.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "archive/pattern_cutter.hpp"
#include "driver/run_state.hpp"
#include "platform/file.hpp"
#include "platform/sjis_messages.hpp"
#include "readers/dither.hpp"
#include "readers/image_file.hpp"

namespace zem {

namespace {

constexpr std::array<std::uint8_t, 5> kMagic{'B', 'F', 'N', 'T', 0x1A};
constexpr std::size_t kWidthOffset = 8;
constexpr std::size_t kHeightOffset = 10;
constexpr std::size_t kFirstCodeOffset = 12;
constexpr std::size_t kLastCodeOffset = 14;
constexpr std::size_t kExtensionLengthOffset = 28;
constexpr std::size_t kFirstRecordLengthOffset = 30;

constexpr std::uint8_t kPaletteFlag = 0x80;
constexpr std::uint8_t kBitsMask = 0x7F;
constexpr std::uint8_t kMaxBitsField = 7;  // 256 colors

// An extension record: 2 bytes length, 1 byte type, data.
constexpr std::int64_t kRecordHeadSize = 3;
constexpr std::uint8_t kTransparentRecordType = 16;
constexpr std::int64_t kTransparentRecordSize = kRecordHeadSize + 3;

constexpr std::size_t kStoredPaletteEntry = 3;  // blue, red, green
constexpr std::size_t kPaletteEntry = 4;        // blue, green, red, 0

// Index the halftone mode writes into transparent pixels.
constexpr std::int32_t kHalftoneTransparent = 9;
constexpr unsigned kDitherPeriod = 8;

// A character buffer beyond this size is refused as out of memory.
constexpr std::uint64_t kMaxCharacterBytes = std::uint64_t{256} << 20;

std::uint16_t headerWord(const std::array<std::uint8_t, kBfntHeaderSize>& header, std::size_t offset) {
    return static_cast<std::uint16_t>(header[offset] | (header[offset + 1] << 8));
}

// How the pixels of one color count are packed into stored bytes.
struct RowPacking {
    unsigned bitsPerPixel;
    unsigned pixelsPerByte;
};

std::optional<RowPacking> packingFor(std::int32_t colorCount) {
    switch (colorCount) {
        case 2:
            return RowPacking{1, 8};
        case 4:
            return RowPacking{2, 4};
        case 8:
        case 16:
            return RowPacking{4, 2};
        case 32:
        case 64:
        case 128:
        case 256:
            return RowPacking{8, 1};
        default:
            return std::nullopt;
    }
}

std::size_t storedRowBytes(std::uint32_t width, const RowPacking& packing) {
    return (std::size_t{width} + packing.pixelsPerByte - 1) / packing.pixelsPerByte;
}

bool readExactly(std::FILE* stream, std::span<std::uint8_t> out) {
    return out.empty() || std::fread(out.data(), 1, out.size(), stream) == out.size();
}

// Walks the extension record chain. The first record's length field is the header's
// last field, so the chain begins two bytes before the block. Returns the transparent
// value (the last type-16 record counts, 0 without one), or nothing when a record is
// too short to hold its own head or value, or runs past the end of the block.
std::optional<std::int32_t> walkExtensionChain(std::uint16_t firstRecordLength, std::span<const std::uint8_t> block) {
    const auto blockSize = static_cast<std::int64_t>(block.size());
    const auto at = [&](std::int64_t offset) { return block[static_cast<std::size_t>(offset)]; };
    std::int32_t transparent = 0;
    std::int64_t start = -2;
    std::int64_t length = firstRecordLength;
    for (;;) {
        const std::int64_t end = start + length;
        if (length < kRecordHeadSize || end > blockSize) {
            return std::nullopt;
        }
        if (at(start + 2) == kTransparentRecordType) {
            if (length < kTransparentRecordSize) {
                return std::nullopt;
            }
            transparent = (at(start + 3) << 16) | (at(start + 4) << 8) | at(start + 5);
        }
        if (end >= blockSize) {
            return transparent;
        }
        start = end;
        if (start + 2 > blockSize) {
            return std::nullopt;  // the next length field is cut off by the block's end
        }
        length = at(start) | (at(start + 1) << 8);
    }
}

// Palette entries stored blue, red, green become blue, green, red, 0.
std::vector<std::uint8_t> unpackPalette(std::span<const std::uint8_t> stored, std::size_t count) {
    std::vector<std::uint8_t> palette(count * kPaletteEntry, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = stored.data() + i * kStoredPaletteEntry;
        palette[i * kPaletteEntry + 0] = entry[0];
        palette[i * kPaletteEntry + 1] = entry[2];
        palette[i * kPaletteEntry + 2] = entry[1];
    }
    return palette;
}

std::vector<std::uint8_t> defaultTwoColorPalette() {
    return {0, 0, 0, 0, 255, 255, 255, 0};
}

// Reads everything from the header to the palette into `image`. False when the file
// is not a readable BFNT+ file.
bool readHead(std::FILE* stream, BfntImage& image) {
    if (!readExactly(stream, image.header) || !std::equal(kMagic.begin(), kMagic.end(), image.header.begin())) {
        return false;
    }
    const std::uint8_t bitsField = image.colorByte() & kBitsMask;
    if (bitsField > kMaxBitsField) {
        return false;
    }

    image.transparentIndex = 0;
    const std::uint16_t extensionLength = headerWord(image.header, kExtensionLengthOffset);
    if (extensionLength != 0) {
        std::vector<std::uint8_t> block(extensionLength);
        if (!readExactly(stream, block)) {
            return false;
        }
        const std::optional<std::int32_t> transparent =
            walkExtensionChain(headerWord(image.header, kFirstRecordLengthOffset), block);
        if (!transparent) {
            return false;
        }
        image.transparentIndex = *transparent;
    }

    image.colorCount = std::int32_t{1} << (bitsField + 1);
    const auto colors = static_cast<std::size_t>(image.colorCount);
    if ((image.colorByte() & kPaletteFlag) != 0) {
        std::vector<std::uint8_t> stored(colors * kStoredPaletteEntry);
        if (!readExactly(stream, stored)) {
            return false;
        }
        image.palette = unpackPalette(stored, colors);
    } else if (image.colorByte() == 0) {
        image.palette = defaultTwoColorPalette();
    }
    image.currentCode = image.firstCode();
    image.currentRow = 0;
    return true;
}

void restorePosition(std::FILE* stream, long position) {
    std::clearerr(stream);
    if (position >= 0) {
        std::fseek(stream, position, SEEK_SET);
    }
}

// Value of pixel `index` of a packed row, masked with color count - 1.
std::uint8_t pixelAt(std::span<const std::uint8_t> row, const RowPacking& packing, std::size_t index,
                     std::uint32_t mask) {
    const std::uint8_t byte = row[index / packing.pixelsPerByte];
    const auto slot = static_cast<unsigned>(index % packing.pixelsPerByte);
    const unsigned shift = 8 - packing.bitsPerPixel * (slot + 1);
    return static_cast<std::uint8_t>((byte >> shift) & mask);
}

}  // namespace

std::uint16_t BfntImage::width() const {
    return headerWord(header, kWidthOffset);
}
std::uint16_t BfntImage::height() const {
    return headerWord(header, kHeightOffset);
}
std::uint16_t BfntImage::firstCode() const {
    return headerWord(header, kFirstCodeOffset);
}
std::uint16_t BfntImage::lastCode() const {
    return headerWord(header, kLastCodeOffset);
}

void BfntCloser::operator()(BfntImage* image) const {
    bfntClose(image);
}

BfntHandle bfntOpen(std::FILE* stream, std::string_view mode) {
    if (stream == nullptr || (mode != "r" && mode != "rb")) {
        return nullptr;
    }
    const long start = std::ftell(stream);
    std::unique_ptr<BfntImage> image;
    try {
        image = std::make_unique<BfntImage>();
        if (!readHead(stream, *image)) {
            restorePosition(stream, start);
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        restorePosition(stream, start);
        return nullptr;
    }
    image->stream = stream;
    return BfntHandle(image.release());
}

int bfntReadRow(BfntImage& image, TextWriter& console, std::uint8_t* out, int startX, int count) {
    if (bfntAtEnd(image)) {
        console.write("? bfnteof\n");
        return -1;
    }
    const std::optional<RowPacking> packing = packingFor(image.colorCount);
    if (!packing) {
        console.print("? color %d\n", image.colorCount);
        return 0;
    }
    const std::int64_t width = image.width();
    std::int64_t first = startX;
    std::int64_t wanted = count;
    if (first < 0) {
        wanted += first;
        first = 0;
    }
    if (first >= width || wanted <= 0) {
        console.write("? startx\n");
        return 0;
    }
    if (first + wanted > width) {
        wanted = width - first;
    }

    image.storedRow.resize(storedRowBytes(image.width(), *packing));
    if (!readExactly(image.stream, image.storedRow)) {
        console.print("? fread(%d:%d)\n", image.currentCode, image.currentRow);
        return -1;
    }
    const auto mask = static_cast<std::uint32_t>(image.colorCount - 1);
    for (std::int64_t i = 0; i < wanted; ++i) {
        out[i] = pixelAt(image.storedRow, *packing, static_cast<std::size_t>(first + i), mask);
    }

    ++image.currentRow;
    if (image.currentRow >= image.height()) {
        image.currentRow = 0;
        ++image.currentCode;
    }
    return static_cast<int>(wanted);
}

bool bfntAtEnd(const BfntImage& image) {
    return image.currentCode > image.lastCode();
}

void bfntClose(BfntImage* image) {
    if (image == nullptr) {
        return;
    }
    if (image->stream != nullptr) {
        std::fclose(image->stream);
    }
    delete image;
}

namespace {

// Why a conversion stopped. An empty message means the failure was already reported.
struct Outcome {
    bool ok = true;
    std::string_view message;
};

constexpr Outcome kSucceeded{true, {}};
Outcome failedWith(std::string_view message) {
    return Outcome{false, message};
}

// The size of one character as handed to the cutter: the header's size times zoom.
struct CharacterLayout {
    std::uint32_t zoom = 1;
    std::uint32_t width = 0;   // output pixels across
    std::uint32_t height = 0;  // output rows
    std::size_t bytes = 0;
};

std::optional<CharacterLayout> layoutFor(const BfntImage& image, std::uint32_t zoom, std::uint64_t maxBytes) {
    CharacterLayout layout;
    layout.zoom = zoom == 0 ? 1 : zoom;
    const std::uint64_t width = std::uint64_t{image.width()} * layout.zoom;
    const std::uint64_t height = std::uint64_t{image.height()} * layout.zoom;
    if (width > std::numeric_limits<std::uint32_t>::max() || height > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    // Both factors are below 2^32, so the product fits 64 bits.
    const std::uint64_t bytes = width * height;
    if (bytes > std::min(kMaxCharacterBytes, maxBytes)) {
        return std::nullopt;
    }
    layout.width = static_cast<std::uint32_t>(width);
    layout.height = static_cast<std::uint32_t>(height);
    layout.bytes = static_cast<std::size_t>(bytes);
    return layout;
}

// Bytes from the start of the file to the first row: header, extension block, palette.
std::uint64_t headBytes(const BfntImage& image) {
    std::uint64_t bytes = kBfntHeaderSize + std::uint64_t{headerWord(image.header, kExtensionLengthOffset)};
    if ((image.colorByte() & kPaletteFlag) != 0) {
        bytes += std::uint64_t(static_cast<std::uint32_t>(image.colorCount)) * kStoredPaletteEntry;
    }
    return bytes;
}

// Bytes one character takes in the file.
std::uint64_t storedCharacterBytes(const BfntImage& image) {
    const std::optional<RowPacking> packing = packingFor(image.colorCount);
    return packing ? std::uint64_t{storedRowBytes(image.width(), *packing)} * image.height() : 0;
}

// Everything one conversion works with.
struct FontConversion {
    RunState& run;
    const ImageSpec& spec;
    BfntImage& image;
    CharacterLayout layout;
    std::vector<std::uint8_t> character;  // layout.bytes, rows top row first
    bool haveCharacterBuffer = false;
    std::vector<std::uint8_t> row;       // one row of pixel values as read
    std::vector<std::uint8_t> noColors;  // zero palette for files without one (raw index mode)
};

// Writes source row y (already in conv.row) into the character buffer, zoom times
// across and down; in halftone mode every copy is dithered at its own output position.
void placeRow(FontConversion& conv, std::uint32_t y) {
    const CharacterLayout& layout = conv.layout;
    const std::uint32_t sourceWidth = conv.image.width();
    for (std::uint32_t copy = 0; copy < layout.zoom; ++copy) {
        const std::uint32_t outY = y * layout.zoom + copy;
        std::uint8_t* out = conv.character.data() + std::size_t{outY} * layout.width;
        for (std::uint32_t x = 0; x < sourceWidth; ++x) {
            const std::uint8_t value = conv.row[x];
            for (std::uint32_t repeat = 0; repeat < layout.zoom; ++repeat) {
                const std::uint32_t outX = x * layout.zoom + repeat;
                if (!conv.spec.halftone) {
                    out[outX] = value;
                } else if (value == conv.image.transparentIndex) {
                    out[outX] = static_cast<std::uint8_t>(kHalftoneTransparent);
                } else {
                    const std::uint8_t* entry = conv.image.palette.data() + std::size_t{value} * kPaletteEntry;
                    out[outX] =
                        ditherToHalftone(entry[2], entry[1], entry[0], outX % kDitherPeriod, outY % kDitherPeriod);
                }
            }
        }
    }
}

Outcome readCharacter(FontConversion& conv) {
    const std::uint16_t width = conv.image.width();
    for (std::uint32_t y = 0; y < conv.image.height(); ++y) {
        if (bfntReadRow(conv.image, conv.run.console, conv.row.data(), 0, width) < 1) {
            return failedWith(kReaderUnexpectedEnd);
        }
        if (conv.haveCharacterBuffer) {
            placeRow(conv, y);
        }
    }
    // Without a buffer the file was too short for a whole character; should it have
    // grown meanwhile, the character still has nowhere to go.
    return conv.haveCharacterBuffer ? kSucceeded : failedWith(kReaderOutOfMemory);
}

Outcome cutCharacter(FontConversion& conv, std::int32_t sequence) {
    const CharacterLayout& layout = conv.layout;
    const bool ownPalette = !conv.image.palette.empty();
    PatternSource source;
    source.bitsPerPixel = 8;
    source.palette = ownPalette ? conv.image.palette.data() : conv.noColors.data();
    source.paletteCount = conv.image.colorCount;
    source.bottomRow = conv.character.data() + std::size_t{layout.width} * (layout.height - 1);
    source.rowStep = -static_cast<std::ptrdiff_t>(layout.width);
    source.width = layout.width;
    source.height = layout.height;
    source.sequence = sequence;

    CellGeometry geometry;
    geometry.cellWidth = layout.width;
    geometry.cellHeight = layout.height;
    geometry.offsetX = conv.spec.geometry.offsetX;
    geometry.offsetY = conv.spec.geometry.offsetY;
    geometry.divHeight = layout.height;

    TransparentKey key;
    key.byColor = false;
    key.index = conv.spec.halftone ? kHalftoneTransparent : conv.image.transparentIndex;

    const std::string_view name = sequence == 0 ? std::string_view(conv.spec.path) : std::string_view();
    if (!cutPatterns(conv.run, source, geometry, key, conv.spec.halftone, conv.spec.rawIndex, 8, name)) {
        return Outcome{false, {}};
    }
    return kSucceeded;
}

// Allocates the buffers. The character buffer is left out when the rest of the file
// cannot hold even one character: reading then stops at the file's end anyway, and a
// header claiming a huge size must not make the reader claim the memory first.
Outcome allocateBuffers(FontConversion& conv, std::optional<std::uint64_t> remaining) {
    const std::optional<CharacterLayout> layout = layoutFor(conv.image, conv.spec.zoom, conv.run.readers.maxImageBytes);
    const bool fileHoldsCharacter = !remaining || *remaining >= storedCharacterBytes(conv.image);
    if (!layout && fileHoldsCharacter) {
        return failedWith(kReaderOutOfMemory);
    }
    try {
        conv.row.assign(conv.image.width(), 0);
        if (conv.image.palette.empty()) {
            conv.noColors.assign(static_cast<std::size_t>(conv.image.colorCount) * kPaletteEntry, 0);
        }
        if (layout && fileHoldsCharacter) {
            conv.layout = *layout;
            conv.character.assign(layout->bytes, 0);
            conv.haveCharacterBuffer = true;
        }
    } catch (const std::bad_alloc&) {
        return failedWith(kReaderOutOfMemory);
    }
    return kSucceeded;
}

Outcome convertCharacters(RunState& run, const ImageSpec& spec, BfntImage& image,
                          std::optional<std::uint64_t> remaining) {
    // A file without palette has colors only in the 2-color default; others can be
    // stored only with their raw indices.
    if (image.palette.empty() && (spec.halftone || !spec.rawIndex)) {
        return failedWith(sjis::kBfntInvalid);
    }
    if (!spec.noSymbol) {
        run.symbols->writeImageSize(imageSymbolName(spec.path), image.width(), image.height());
    }
    // Characters of no rows take no bytes of the file; none is handed on.
    if (bfntAtEnd(image) || image.height() == 0) {
        return kSucceeded;
    }

    FontConversion conv{run, spec, image, {}, {}, false, {}, {}};
    if (const Outcome allocated = allocateBuffers(conv, remaining); !allocated.ok) {
        return allocated;
    }
    for (std::int32_t sequence = 0; !bfntAtEnd(image); ++sequence) {
        if (const Outcome read = readCharacter(conv); !read.ok) {
            return read;
        }
        if (const Outcome cut = cutCharacter(conv, sequence); !cut.ok) {
            return cut;
        }
    }
    return kSucceeded;
}

}  // namespace

bool convertBfnt(RunState& run, const ImageSpec& spec) {
    if (spec.bitsPerPixel != 8) {
        run.messages->write(sjis::kBfntOnly8Bit);
        return false;
    }
    File file = openImageFile(run, spec.path);
    if (!file) {
        run.readerError(kReaderCouldNotOpen);
        return false;
    }
    // The file's size is taken before its head is read, so that the rows are then
    // read strictly in order.
    const std::optional<std::uint64_t> fileBytes = file.remainingBytes();
    BfntHandle image = bfntOpen(file.get(), "r");
    if (!image) {
        file.close();
        run.readerError(sjis::kBfntInvalid);
        return false;
    }
    file.release();  // the image owns the stream now
    std::optional<std::uint64_t> remaining;
    if (fileBytes) {
        const std::uint64_t head = headBytes(*image);
        remaining = *fileBytes > head ? *fileBytes - head : 0;
    }

    const Outcome outcome = convertCharacters(run, spec, *image, remaining);
    image.reset();
    if (!outcome.ok && !outcome.message.empty()) {
        run.readerError(outcome.message);
    }
    return outcome.ok;
}

}  // namespace zem
