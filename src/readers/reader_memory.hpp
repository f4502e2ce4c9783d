// What the image readers keep for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include "platform/byte_block.hpp"
#include "settings/palette_layout.hpp"

namespace zem {

struct ReaderMemory {
    // Colors of indexed files read in converting mode: blue, green, red, unused per
    // entry. Entries a file does not fill keep what an earlier file left (black at start).
    std::array<std::uint8_t, kPaletteBytes> sourcePalette{};
    // Largest image a reader may allocate; a larger one fails as out of memory at once
    // instead of driving the host into swap or its out-of-memory killer.
    std::uint64_t memoryBudget = physicalMemoryBytes();
};

}  // namespace zem
