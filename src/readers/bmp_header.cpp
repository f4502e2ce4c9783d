/*
 * Reads the little-endian fields of a BMP file's two headers from their fixed offsets and judges
 * whether the reader can take the file. parseBmpHeaders rejects nothing, so its result holds raw
 * file values until checkBmpHeaders has passed them. The checks are independent of each other,
 * touch no file and keep no state.
 */
#include "readers/bmp_header.hpp"

#include <algorithm>
#include <iterator>

#include "readers/content_format.hpp"

#include "messages/message_id.hpp"
#include "platform/little_endian.hpp"

namespace zem {

namespace {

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

constexpr std::uint16_t kTrueColorBits = 24;

bool isIndexedDepth(std::uint16_t bits) {
    return bits == 1 || bits == 4 || bits == 8;
}

}  // namespace

BmpHeaders parseBmpHeaders(std::span<const std::uint8_t, kBmpFileHeaderSize> fileHeader,
                           std::span<const std::uint8_t, kBmpInfoHeaderSize> infoHeader) {
    const std::uint8_t* info = infoHeader.data();
    BmpHeaders headers;
    headers.magic = {fileHeader[0], fileHeader[1]};
    headers.dataOffset = loadLe32(fileHeader.data() + kDataOffsetField);
    headers.headerSize = loadLe32(info + kHeaderSizeField);
    // Width and height are stored as signed numbers, so the loaded bits are reinterpreted: a
    // height field of 0xFFFFFFF0 becomes -16, meaning 16 rows stored top-down.
    headers.width = static_cast<std::int32_t>(loadLe32(info + kWidthField));
    headers.height = static_cast<std::int32_t>(loadLe32(info + kHeightField));
    headers.planes = loadLe16(info + kPlanesField);
    headers.bitCount = loadLe16(info + kBitCountField);
    headers.compression = loadLe32(info + kCompressionField);
    headers.colorsUsed = loadLe32(info + kColorsUsedField);
    return headers;
}

Status checkBmpMagic(const BmpHeaders& headers) {
    return std::equal(headers.magic.begin(), headers.magic.end(), std::begin(kBmpMagic)) ? Status::success()
                                                                                          : Status::failure(msg::BmpInvalid);
}

Status checkBmpHeaderSize(const BmpHeaders& headers) {
    // Larger headers pass because the later Windows versions begin with these same 40 bytes; the
    // older 12-byte header, laid out differently, fails.
    return headers.headerSize >= kBmpInfoHeaderSize ? Status::success() : Status::failure(msg::BmpInvalid);
}

Status checkBmpPlanes(const BmpHeaders& headers) {
    return headers.planes == 1 ? Status::success() : Status::failure(msg::UnsupportedColors);
}

Status checkBmpDepth(const BmpHeaders& headers, bool converting) {
    // Tested first because the general test below accepts 24 bits whatever the mode; this case
    // also gets a message of its own.
    if (headers.bitCount == kTrueColorBits && !converting) {
        return Status::failure(msg::TrueColorNotConverted);
    }
    const bool accepted = isIndexedDepth(headers.bitCount) || headers.bitCount == kTrueColorBits;
    return accepted ? Status::success() : Status::failure(msg::UnsupportedColors);
}

Status checkBmpCompression(const BmpHeaders& headers) {
    return headers.compression == 0 ? Status::success() : Status::failure(msg::BmpCompressed);
}

Status checkBmpDimensions(const BmpHeaders& headers) {
    return headers.width > 0 && headers.height != 0 ? Status::success() : Status::failure(msg::BmpInvalid);
}

Status checkBmpHeaders(const BmpHeaders& headers, bool converting) {
    // The list is built before the loop starts, so all six checks run even when the first fails.
    // The earliest failure in list order wins: a compressed file with 2 planes reports
    // UnsupportedColors, not BmpCompressed.
    for (Status status :
         {checkBmpMagic(headers), checkBmpHeaderSize(headers), checkBmpPlanes(headers),
          checkBmpDepth(headers, converting), checkBmpCompression(headers), checkBmpDimensions(headers)}) {
        if (!status) {
            return status;
        }
    }
    return Status::success();
}

std::uint32_t bmpTableEntries(const BmpHeaders& headers) {
    if (!isIndexedDepth(headers.bitCount)) {
        return 0;
    }
    // At 4 bits the full table is 16 entries: a colors-used field of 10 gives 10, while 0 or 300
    // gives 16. The result therefore never exceeds 256.
    const std::uint32_t fullTable = 1U << headers.bitCount;
    const bool usedInRange = headers.colorsUsed >= 1 && headers.colorsUsed <= fullTable;
    return usedInRange ? headers.colorsUsed : fullTable;
}

}  // namespace zem
