/*
 * Turns the archive's header, palette and run descriptors into bytes, field by field in stored
 * order, through the caller's BinaryWriter.
 */
#include "archive/archive_format.hpp"

#include "palette/color_registry.hpp"
#include "platform/binary_writer.hpp"

namespace zem {

void putWord(std::int32_t value, BinaryWriter& out) {
    // Larger or negative values wrap without an error: 65537 is stored as 1, -1 as 0xFFFF.
    out.putWord16(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & kMaxWordValue));
}

void putRunDescriptor(const RunDescriptor& descriptor, BinaryWriter& out) {
    out.putWord16(descriptor.transparentBytes);
    out.putWord16(descriptor.opaqueBytes);
}

void writeHeaderAndPalette(BinaryWriter& out, std::int32_t patternTotal, ColorRegistry& registry) {
    out.seek(0);
    for (std::uint32_t i = 0; i < kArchiveMagicLength; ++i) {
        out.putByte(static_cast<std::uint8_t>(kArchiveMagic[i]));
    }
    out.putByte(kArchiveVersionByte);
    putWord(patternTotal, out);
    out.putDword32(kArchiveHeaderDword);
    // Must come before the loop, which writes whatever the registry's palette image holds by then.
    registry.buildPaletteImage();
    for (const PaletteEntry& entry : registry.paletteImage()) {
        out.putByte(entry.blue);
        out.putByte(entry.green);
        out.putByte(entry.red);
        out.putByte(entry.flag);
    }
}

}  // namespace zem
