// The "*Palette" import: the registered colors of an existing archive taken over
// into this run's palette.
#pragma once

#include <string_view>

#include "platform/file.hpp"

namespace zem {

class ColorRegistry;
class MessageSink;

// Takes over the registered colors (fill flag 0, indices 10..245) of the archive in
// `file`, which the caller opened from `path` (an unopened file could not be read).
// Writes its own messages; returns false when the file could not be used or an
// entry did not get its own index.
bool importPalette(ColorRegistry& registry, MessageSink& messages, File& file, std::string_view path);

}  // namespace zem
