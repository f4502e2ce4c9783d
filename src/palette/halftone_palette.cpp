// Placeholder until the halftone install and the palette import land.
#include "palette/halftone_palette.hpp"

namespace zem {

bool installHalftonePalette(ColorRegistry&) { return false; }
bool importPalette(RunState&, std::string_view) { return false; }

}  // namespace zem
