// The readable and the JSON listing of an archive.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "zem_loader.h"

namespace zemdump {

// How the 256 palette entries are used: registered colors carry flag 0 and are owned
// (not four zero bytes, or index 0, which is always black); filled ones carry flag 0xFF.
struct PaletteSummary {
    std::uint32_t registered = 0;
    std::uint32_t filled = 0;
    std::uint32_t unused = 0;
    std::uint32_t otherFlag = 0;  // a fill flag that is neither 0x00 nor 0xFF
};

// What one palette entry is, by the summary's rule.
enum class PaletteUse { Registered, Filled, Unused, OtherFlag };
PaletteUse paletteUse(std::uint32_t index, const ZemPaletteEntry& entry);
// "registered", "filled", "unused", "other".
std::string_view paletteUseName(PaletteUse use);

PaletteSummary summarisePalette(const ZemArchive* archive);

// What the record head of pattern k (below the pattern count) says.
ZemPatternInfo patternInfo(const ZemArchive* archive, std::uint32_t k);

// The bytes of the pattern records: the archive after its header and palette.
std::uint64_t recordBytes(const ZemArchive* archive);

// What --check says of an archive that opened: "PATH: sound, N patterns".
std::string soundVerdict(const std::string& path, const ZemArchive* archive);

void writeListing(std::ostream& out, const std::string& path, const ZemArchive* archive);
void writeJsonListing(std::ostream& out, const std::string& path, const ZemArchive* archive);

}  // namespace zemdump
