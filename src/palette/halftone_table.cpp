// Placeholder until the halftone color table lands.
#include "palette/halftone_palette.hpp"

namespace zem {

const std::array<std::uint8_t, 1024> halftonePalette{};

}  // namespace zem
