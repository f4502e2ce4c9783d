// The pattern archive (.ZEM): a 12-byte header, a palette of 256 four-byte entries,
// then the pattern records back to back.
#pragma once

#include <cstdint>

#include "settings/palette_layout.hpp"

namespace zem {

class BinaryWriter;
class ColorRegistry;

inline constexpr char kArchiveMagic[] = "ZEM:8";
inline constexpr std::uint32_t kArchiveMagicLength = 5;
inline constexpr std::uint32_t kArchiveHeaderSize = 12;
inline constexpr std::uint32_t kFirstRecordOffset = kArchiveHeaderSize + kPaletteBytes;  // 1036
// The header's fields after the magic: byte 5, then (after the 16-bit pattern count)
// the 32-bit field at bytes 8-11. Both are constants.
inline constexpr std::uint8_t kArchiveVersionByte = 0x01;
inline constexpr std::uint32_t kArchiveHeaderDword = 4;
inline constexpr std::uint32_t kMaxWordValue = 0xFFFF;
inline constexpr std::uint32_t kMaxNameLength = 250;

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

// Opens each segment of a stored row: bytes of transparent pixels to skip, then the
// number of pixel bytes stored right after the word.
struct RunDescriptor {
    std::uint16_t transparentBytes = 0;
    std::uint16_t opaqueBytes = 0;
};

// Bytes of one run descriptor.
inline constexpr std::uint32_t kDescriptorSize = 4;

// Stored size of one segment: its descriptor plus the opaque bytes padded to 4.
constexpr std::uint64_t segmentSize(std::uint64_t opaqueBytes) {
    return (opaqueBytes + kDescriptorSize + 3) & ~std::uint64_t{3};
}

// Writes the low 16 bits of a value, low byte first.
void putWord(std::int32_t value, BinaryWriter& out);
void putRunDescriptor(const RunDescriptor& descriptor, BinaryWriter& out);

// Writes header and palette at offset 0 (the pattern count, and the registry's
// freshly built palette image); leaves the stream at 1036.
void writeHeaderAndPalette(BinaryWriter& out, std::int32_t patternTotal, ColorRegistry& registry);

}  // namespace zem
