// Installing a whole 256-color palette into the registry, each color under its own
// index. The halftone install uses the fixed halftone table; tests can hand in any.
#pragma once

#include <cstdint>
#include <span>

#include "palette/fixed_colors.hpp"

namespace zem {

class ColorRegistry;

// Registers entry i (blue, green, red, unused) of `table` with wanted index i for
// every i but the reserved ones; stops with false at the first entry that got
// another index (the entries before it stay registered).
bool installPaletteTable(ColorRegistry& registry, std::span<const std::uint8_t, kPaletteBytes> table);

}  // namespace zem
