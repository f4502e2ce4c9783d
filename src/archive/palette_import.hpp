// The "*Palette" import: the registered colors of an existing archive taken over
// into this run's palette.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file.hpp"

namespace zem {

class ColorRegistry;
class MessageSink;

// What a palette import did.
enum class PaletteImport : std::uint8_t {
    TakenOver,   // every registered color of the archive got its own index
    Incomplete,  // taken over, but some color did not get its own index
    NotTaken,    // nothing taken over: the file could not be read, is no regular file or no archive
};

// Takes over the registered colors (fill flag 0, indices 10..245) of the archive in
// `input`, which the caller opened from `path` (an unopened input could not be read,
// or is no regular file). Writes its own messages.
PaletteImport importPalette(ColorRegistry& registry, MessageSink& messages, InputFile& input, std::string_view path);

}  // namespace zem
