// RowDecoder: the seam between an image file format and the shared pixel fill.
//
// A decoder knows one file format. It delivers the facts of the header and then the
// stored pixel rows in the layout of a BMP file of the same picture; the fill
// (decodeRows in image_fill.hpp) turns them into a DecodedImage: zoom, the indexed
// or converting row fill, the dither and the transparency marking are the same for
// every format. The calls come in this order: readHeader, holdsImage, (allocation),
// readColorTable for indexed images, startRows, readRows until every row is read.
// Every step fails with the framed line's text: the format's own reason, or an
// unexpected end of the input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "messages/status.hpp"
#include "settings/transparent_key.hpp"

namespace zem {

// The facts of a stored image.
struct SourceHeader {
    std::uint32_t width = 0;   // pixels across, 1 .. 2^31 - 1
    std::uint32_t height = 0;  // rows, 1 .. 2^31 - 1
    // Layout of a stored row: 1, 4 or 8 bits of palette index per pixel packed from
    // the most significant bit down; 24: blue, green, red bytes per pixel; 32: blue,
    // green, red and one ignored byte per pixel.
    std::uint32_t bitsPerPixel = 0;
    bool topDown = false;          // the first stored row is the top row
    std::uint32_t colorCount = 0;  // color-table entries (indexed images), 1 .. 2^bits
    // A color-table index the file itself makes transparent: it replaces the
    // statements' key for this image. kNoTransparentIndex when the file names none.
    std::int32_t transparentIndex = kNoTransparentIndex;
};

// Bytes of a row of `pixels` pixels at `bits` bits each, rounded up to whole 32-bit
// words (the stored row length), or nothing when it does not fit 64 bits.
std::optional<std::uint64_t> paddedRowBytes(std::uint64_t pixels, std::uint64_t bits);

class RowDecoder {
public:
    RowDecoder() = default;
    RowDecoder(const RowDecoder&) = delete;
    RowDecoder& operator=(const RowDecoder&) = delete;
    virtual ~RowDecoder() = default;

    // Reads and checks the header. `converting` tells that the image will be
    // converted, so that true-color rows are acceptable.
    virtual Status readHeader(bool converting, SourceHeader& header) = 0;
    // False when the input is known to be too short for the color table and every
    // row; then a size beyond the memory budget reads as an unexpected end instead of
    // out of memory. A decoder that cannot tell answers true.
    virtual bool holdsImage() = 0;
    // Delivers the color table: colorCount entries of blue, green, red, unused
    // (`into` holds exactly that many).
    virtual Status readColorTable(std::span<std::uint8_t> into) = 0;
    // Goes to the first stored row.
    virtual Status startRows() = 0;
    // Delivers the next stored rows, whole rows of paddedRowBytes(width, bits)
    // bytes each, filling `into` completely.
    virtual Status readRows(std::span<std::uint8_t> into) = 0;
    // After the rows: whether the file made pixels transparent (alpha) that no key
    // color took, so that they stay opaque.
    virtual bool droppedTransparency() const { return false; }
};

}  // namespace zem
