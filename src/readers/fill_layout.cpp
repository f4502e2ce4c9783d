/*
 * Works out the sizes of one fill and refuses those that would not fit. computeLayout starts from
 * sourceLayout, then derives the zoomed size, the output stride and the image size in that order,
 * each from the one before and each checked for overflow. RowReader::allocate sizes the read
 * buffers from the finished layout, so it has to run before forEachRow. clearRowPadding comes
 * last, once the pixels are in place.
 */
#include "readers/fill_layout.hpp"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <limits>

#include "platform/checked_math.hpp"
#include "readers/decoded_image.hpp"

namespace zem {

namespace {

// Rows are read in chunks of about this many bytes (at least one row).
constexpr std::uint64_t kReadChunkBytes = 1U << 20U;

// Largest image the fill will try to allocate: its palette and rows.
constexpr std::uint64_t kMaxBlockBytes = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());

// The zoomed size has to fit signed 32-bit fields.
constexpr std::uint64_t kMaxDimension = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// Sets what follows directly from the header and the request. The zoomed and output sizes stay
// zero until computeLayout sets them.
FillLayout sourceLayout(const SourceHeader& header, bool converting, std::uint32_t zoom, std::uint32_t depth) {
    FillLayout layout;
    layout.sourceBits = header.bitsPerPixel;
    layout.indexedSource = header.bitsPerPixel <= 8;
    layout.converting = converting;
    layout.topDown = header.topDown;
    layout.depth = depth;
    layout.zoom = zoom;
    layout.fileWidth = header.width;
    layout.fileHeight = header.height;
    const std::optional<std::uint64_t> sourceStride = paddedRowBytes(layout.fileWidth, layout.sourceBits);
    assert(sourceStride);  // a width below 2^32 at no more than 32 bits
    layout.sourceStride = *sourceStride;
    layout.tableEntries = layout.indexedSource ? header.colorCount : 0;
    // A converted image counts the full fixed palette whatever its source, even a 24-bit one that
    // has no color table.
    layout.paletteCount = converting ? kPaletteEntries : layout.tableEntries;
    return layout;
}

}  // namespace

std::optional<std::uint64_t> paddedRowBytes(std::uint64_t pixels, std::uint64_t bits) {
    const auto rowBits = checkedMul(pixels, bits);
    // Leaves room for the 31 added below, which could otherwise wrap to a tiny stride.
    if (!rowBits || *rowBits > std::numeric_limits<std::uint64_t>::max() - 31) {
        return std::nullopt;
    }
    // Rounds up to a multiple of four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 8 =
    // 33, and clearing the low two bits gives 32.
    return ((*rowBits + 31) / 8) & ~std::uint64_t{3};
}

std::optional<FillLayout> computeLayout(const SourceHeader& header, bool converting, std::uint32_t zoom,
                                        std::uint32_t depth) {
    FillLayout layout = sourceLayout(header, converting, zoom, depth);
    const auto zoomedWidth = checkedMul(layout.fileWidth, zoom);
    const auto zoomedHeight = checkedMul(layout.fileHeight, zoom);
    // Within this limit both sides can later be narrowed to 32 bits without loss.
    if (!zoomedWidth || !zoomedHeight || *zoomedWidth > kMaxDimension || *zoomedHeight > kMaxDimension) {
        return std::nullopt;
    }
    layout.zoomedWidth = *zoomedWidth;
    layout.zoomedHeight = *zoomedHeight;
    const auto outputStride = paddedRowBytes(layout.zoomedWidth, depth);
    if (!outputStride) {
        return std::nullopt;
    }
    layout.outputStride = *outputStride;
    const auto imageSize = checkedMul(layout.outputStride, layout.zoomedHeight);
    const std::uint64_t head = kImageHeadAllowance + std::uint64_t{layout.paletteCount} * kPaletteEntryBytes;
    // Taking the head from the limit, instead of adding it to the image size, keeps the comparison
    // from wrapping.
    if (!imageSize || *imageSize > kMaxBlockBytes - head) {
        return std::nullopt;
    }
    layout.imageSize = *imageSize;
    return layout;
}

void RowReader::allocate() {
    // A stride of 3000 gives 349 rows a chunk; a stride above the chunk size divides to 0 and is
    // raised to one row. Needs a nonzero stride and at least one row, since clamp's lower bound
    // may not exceed its upper.
    rowsPerChunk_ = std::clamp<std::uint64_t>(kReadChunkBytes / layout_.sourceStride, 1, layout_.fileHeight);
    buffers_[0].resize(rowsPerChunk_ * layout_.sourceStride);
    // An image that fits one chunk has no next chunk to read ahead, so the second buffer stays
    // empty.
    if (rowsPerChunk_ < layout_.fileHeight) {
        buffers_[1].resize(rowsPerChunk_ * layout_.sourceStride);
    }
}

void clearRowPadding(const FillLayout& layout, std::uint8_t* pixels) {
    // Depths are whole bytes here: 3 pixels at 24 bits take 9 bytes of a 12-byte stride, leaving 3
    // to clear.
    const std::uint64_t pixelBytes = layout.zoomedWidth * (layout.depth / 8);
    const std::uint64_t padding = layout.outputStride - pixelBytes;
    if (padding == 0) {
        return;
    }
    for (std::uint64_t row = 0; row < layout.zoomedHeight; ++row) {
        std::memset(pixels + row * layout.outputStride + pixelBytes, 0, static_cast<std::size_t>(padding));
    }
}

}  // namespace zem
