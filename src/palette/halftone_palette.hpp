// The fixed 256-color halftone palette and its install into the registry.
#pragma once

#include <array>
#include <cstdint>

#include "settings/palette_layout.hpp"

namespace zem {

class ColorRegistry;

// 256 entries of blue, green, red, 0.
extern const std::array<std::uint8_t, kPaletteBytes> halftonePalette;

// Registers every halftone color but the reserved indices under its own index.
// Returns false at the first color that did not get its own index.
bool installHalftonePalette(ColorRegistry& registry);

}  // namespace zem
