// The small decisions of an image line kept apart so that each can be checked on
// its own: which reader a path goes to and the name stored with its patterns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/image_params.hpp"

namespace zem {

// True when the path ends in `extension` (".bmp"), in any ASCII case.
bool hasExtension(std::string_view path, std::string_view extension);

// The name the cutter stores with the patterns of a sheet: the path after its last
// "\" or ":", cut at its last "." (when there is one), case kept; the whole path read
// as hostTextCoding decides.
std::string imageDisplayName(std::string_view path);

}  // namespace zem
