// What the first bytes of an input say it is. The reader of an image line is chosen by
// its path's extension; the content only chooses the failure line when the two
// disagree ("'sheet.pgn' is not a BMP, PNG or BFNT+ file").
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "messages/status.hpp"

namespace zem {

class File;

enum class ContentFormat : std::uint8_t { Bmp, Png, Bfnt, Unknown };

// The bytes each format's files begin with.
inline constexpr std::uint8_t kBmpMagic[] = {'B', 'M'};
inline constexpr std::uint8_t kBfntMagic[] = {'B', 'F', 'N', 'T', 0x1A};

// The format `start`, a file's first bytes (at least 8 where the file has them), begins like.
ContentFormat contentFormatOf(std::span<const std::uint8_t> start);

// The format of the file's content, read from its start; the file is left at its start.
ContentFormat contentFormatOf(File& file);

// The failure of the file at `path` whose content is `found`, not the format its name
// chose.
Status contentMismatch(ContentFormat found, std::string_view path);

}  // namespace zem
