// The BFNT+ file layer.
//
// File layout: a 32-byte header, an extension block of tagged records, an optional
// palette (entries stored blue, red, green) and the character rows, top row first,
// packed from the most significant bits down. The file is read strictly in order.
#include "readers/bfnt_file.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <span>

#include "messages/message_sink.hpp"
#include "palette/fixed_colors.hpp"
#include "platform/file.hpp"
#include "platform/little_endian.hpp"
#include "readers/content_format.hpp"

namespace zem {

namespace {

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

std::uint16_t headerWord(const std::array<std::uint8_t, kBfntHeaderSize>& header, std::size_t offset) {
    return loadLe16(header.data() + offset);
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
    std::vector<std::uint8_t> palette(count * kPaletteEntryBytes, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = stored.data() + i * kStoredPaletteEntry;
        palette[i * kPaletteEntryBytes + 0] = entry[0];
        palette[i * kPaletteEntryBytes + 1] = entry[2];
        palette[i * kPaletteEntryBytes + 2] = entry[1];
    }
    return palette;
}

std::vector<std::uint8_t> defaultTwoColorPalette() {
    return {0, 0, 0, 0, 255, 255, 255, 0};
}

// Reads everything from the header to the palette into `image`. False when the file
// is not a readable BFNT+ file.
bool readHead(std::FILE* stream, BfntImage& image) {
    if (!readExact(stream, image.header) || !std::equal(std::begin(kBfntMagic), std::end(kBfntMagic), image.header.begin())) {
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
        if (!readExact(stream, block)) {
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
        if (!readExact(stream, stored)) {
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

int bfntReadRow(BfntImage& image, MessageSink& messages, std::uint8_t* out, int startX, int count) {
    if (bfntAtEnd(image)) {
        messages.consoleSay(msg::BfntEndOfFile);
        return -1;
    }
    const std::optional<RowPacking> packing = packingFor(image.colorCount);
    if (!packing) {
        messages.consoleSay(msg::BfntColorCount, image.colorCount);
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
        messages.consoleSay(msg::BfntStartX);
        return 0;
    }
    if (first + wanted > width) {
        wanted = width - first;
    }

    image.storedRow.resize(storedRowBytes(image.width(), *packing));
    if (!readExact(image.stream, image.storedRow)) {
        messages.consoleSay(msg::BfntReadFailed, image.currentCode, image.currentRow);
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

std::uint64_t bfntCharactersLeft(const BfntImage& image) {
    return bfntAtEnd(image) ? 0 : static_cast<std::uint64_t>(image.lastCode() - image.currentCode + 1);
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

std::uint64_t bfntHeadBytes(const BfntImage& image) {
    std::uint64_t bytes = kBfntHeaderSize + std::uint64_t{headerWord(image.header, kExtensionLengthOffset)};
    if ((image.colorByte() & kPaletteFlag) != 0) {
        bytes += std::uint64_t(static_cast<std::uint32_t>(image.colorCount)) * kStoredPaletteEntry;
    }
    return bytes;
}

std::uint64_t bfntCharacterBytes(const BfntImage& image) {
    const std::optional<RowPacking> packing = packingFor(image.colorCount);
    return packing ? std::uint64_t{storedRowBytes(image.width(), *packing)} * image.height() : 0;
}

}  // namespace zem
