// The fixed 256-color halftone palette, its install into the registry, and the
// import of an existing archive's palette.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zem {

struct RunState;
class ColorRegistry;

// 256 entries of blue, green, red, 0.
extern const std::array<std::uint8_t, 1024> halftonePalette;

// Registers every halftone color but the reserved indices under its own index.
// Returns false at the first color that did not get its own index.
bool installHalftonePalette(ColorRegistry& registry);

// Takes over the registered colors (fill flag 0, indices 10..245) of an archive.
// Writes its own messages; returns false when the file could not be used or an
// entry did not get its own index.
bool importPalette(RunState& run, std::string_view path);

}  // namespace zem
