/*
 * Fills an indexed image without changing its color indices. fillIndexedDirect reads the whole
 * image into its final place and only reorders rows, while fillIndexedZoomed takes rows from a
 * RowReader, unpacks them to one byte per pixel and repeats each pixel and row by the zoom. Both
 * leave the bottom row first in memory.
 */
#include "readers/indexed_fill.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace zem {

namespace {

// The pixels of one source byte, leftmost first: eight indices of a 1-bit byte, two
// of a 4-bit byte, by byte value.
constexpr std::array<std::array<std::uint8_t, 8>, 256> buildBitPixels() {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (unsigned k = 0; k < 8; ++k) {
            // The highest bit is the leftmost pixel: 0xA0 gives 1, 0, 1, 0, 0, 0, 0, 0.
            table[byte][k] = static_cast<std::uint8_t>((byte >> (7 - k)) & 1U);
        }
    }
    return table;
}
constexpr std::array<std::array<std::uint8_t, 2>, 256> buildNibblePixels() {
    std::array<std::array<std::uint8_t, 2>, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        // The high half is the left pixel: 0x3C gives 3, then 12.
        table[byte][0] = static_cast<std::uint8_t>(byte >> 4U);
        table[byte][1] = static_cast<std::uint8_t>(byte & 0x0FU);
    }
    return table;
}
constexpr auto kBitPixels = buildBitPixels();
constexpr auto kNibblePixels = buildNibblePixels();

}  // namespace

// Whole source bytes go through the tables above, the pixels of a last partial byte
// one by one.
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
    // With 10 pixels at 1 bit, one whole byte covers pixels 0 to 7, and pixels 8 and 9 come from
    // the second byte with shifts 7 and 6. Writing stops at `width`, so unused bits of the last
    // byte never reach `indices`.
    for (std::uint64_t j = wholeBytes * perByte; j < width; ++j) {
        const unsigned shift = (perByte - 1 - static_cast<unsigned>(j % perByte)) * bits;
        indices[j] = static_cast<std::uint8_t>((row[j / perByte] >> shift) & mask);
    }
}

Status fillIndexedDirect(RowDecoder& decoder, const FillLayout& layout, std::uint8_t* pixels) {
    // Relies on stored rows having the same stride as output rows, as 8-bit rows at zoom 1 do.
    if (Status read = decoder.readRows(std::span<std::uint8_t>(pixels, layout.imageSize)); !read) {
        return read;
    }
    const std::uint64_t stride = layout.outputStride;
    if (layout.topDown) {
        // Flips the image in place: of 5 rows, 0 swaps with 4 and 1 with 3, while row 2 stays. The
        // height must be at least 1, because `high` is unsigned.
        for (std::uint64_t low = 0, high = layout.fileHeight - 1; low < high; ++low, --high) {
            std::swap_ranges(pixels + low * stride, pixels + (low + 1) * stride, pixels + high * stride);
        }
    }
    return Status::success();
}

Status fillIndexedZoomed(const FillLayout& layout, std::uint8_t* pixels, RowReader& reader,
                         std::vector<std::uint8_t>& indices) {
    const std::uint32_t zoom = layout.zoom;
    return reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
        // Each stored row owns `zoom` output rows: at zoom 3, block row 2 starts at output row 6
        // and fills 6 to 8.
        std::uint8_t* first = pixels + blockRow * zoom * layout.outputStride;
        // Without enlargement the row is unpacked straight into the image and `indices` is not
        // touched.
        if (zoom == 1) {
            unpackIndices(row, layout.sourceBits, layout.fileWidth, first);
            return;
        }
        unpackIndices(row, layout.sourceBits, layout.fileWidth, indices.data());
        std::uint8_t* out = first;
        for (std::uint64_t j = 0; j < layout.fileWidth; ++j, out += zoom) {
            std::memset(out, indices[j], zoom);
        }
        // The first output row is complete by now and serves as the source for the others. Only
        // pixels are copied; the padding is left to clearRowPadding.
        for (std::uint32_t copy = 1; copy < zoom; ++copy) {
            std::memcpy(first + copy * layout.outputStride, first, layout.zoomedWidth);
        }
    });
}

}  // namespace zem
