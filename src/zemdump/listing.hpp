// The readable and the JSON listing of an archive.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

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

PaletteSummary summarisePalette(const ZemArchive* archive);

void writeListing(std::ostream& out, const std::string& path, const ZemArchive* archive);
void writeJsonListing(std::ostream& out, const std::string& path, const ZemArchive* archive);

}  // namespace zemdump
