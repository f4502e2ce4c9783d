/*
 * Copies a 256-entry color table into the registry entry by entry, insisting that each color keeps
 * its own position as its index.
 */
#include "palette/halftone_palette.hpp"

#include "palette/color_registry.hpp"
#include "palette/fixed_colors.hpp"
#include "palette/halftone_install.hpp"

namespace zem {

namespace {

constexpr std::size_t kBlue = 0;
constexpr std::size_t kGreen = 1;
constexpr std::size_t kRed = 2;

}  // namespace

bool installPaletteTable(ColorRegistry& registry, std::span<const std::uint8_t, kPaletteBytes> table) {
    for (int i = 0; i < static_cast<int>(kPaletteEntries); ++i) {
        if (isReservedPaletteIndex(i)) {
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(i) * kPaletteEntryBytes;
        // A color that already has a slot returns that slot's index, so a table holding one color
        // at two installed positions fails at the second.
        if (registry.registerColor(table[at + kRed], table[at + kGreen], table[at + kBlue], i) != i) {
            return false;
        }
    }
    return true;
}

bool installHalftonePalette(ColorRegistry& registry) {
    return installPaletteTable(registry, halftonePalette);
}

}  // namespace zem
