// The "*Palette" import: the registered colors of an existing archive taken over
// into this run's palette.
#pragma once

#include <string_view>

#include "platform/file.hpp"

namespace zem {

class ColorRegistry;
class MessageSink;

// Takes over the registered colors (fill flag 0, indices 10..245) of the archive in
// `input`, which the caller opened from `path` (an unopened input could not be read,
// or is no regular file). Writes its own messages; returns false when the file could
// not be used or an entry did not get its own index.
bool importPalette(ColorRegistry& registry, MessageSink& messages, InputFile& input, std::string_view path);

}  // namespace zem
