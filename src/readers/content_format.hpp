// What the first bytes of an input say it is. The reader of an image line is chosen by
// its path's extension; the content only chooses the failure line when the two
// disagree ("'sheet.pgn' is not a BMP, PNG, Aseprite or BFNT+ file").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "messages/status.hpp"

namespace zem {

class File;

enum class ContentFormat : std::uint8_t { Bmp, Png, Aseprite, Bfnt, Unknown };

// The bytes each format's files begin with.
inline constexpr std::uint8_t kBmpMagic[] = {'B', 'M'};
inline constexpr std::uint8_t kBfntMagic[] = {'B', 'F', 'N', 'T', 0x1A};
// An Aseprite file: its 32-bit size, then this 16-bit word.
inline constexpr std::size_t kAsepriteMagicOffset = 4;
inline constexpr std::uint16_t kAsepriteMagic = 0xA5E0;

// The format `start`, a file's first bytes (at least 8 where the file has them), begins like.
ContentFormat contentFormatOf(std::span<const std::uint8_t> start);

// The format of the file's content, read from its start; the file is left at its start.
ContentFormat contentFormatOf(File& file);

// The failure of the file at `path` whose content is `found`, not the format its name
// chose.
Status contentMismatch(ContentFormat found, std::string_view path);

}  // namespace zem
