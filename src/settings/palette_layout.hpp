// The shape of a palette as files and images hold it: 256 entries of four bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zem {

// Entries of a palette: every index an 8-bit pixel can take.
inline constexpr std::uint32_t kPaletteEntries = 256;
// Bytes of one palette entry as files store it: blue, green, red, then a flag or an
// unused byte.
inline constexpr std::size_t kPaletteEntryBytes = 4;
// Bytes of a whole palette.
inline constexpr std::size_t kPaletteBytes = kPaletteEntries * kPaletteEntryBytes;

}  // namespace zem
