// Placeholder until the halftone palette and the import land.
#include "palette/halftone_palette.hpp"

namespace zem {

const std::array<std::uint8_t, 1024> halftonePalette{};

bool installHalftonePalette(ColorRegistry&) { return false; }
bool importPalette(RunState&, std::string_view) { return false; }

}  // namespace zem
