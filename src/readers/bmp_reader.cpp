// Placeholder until the BMP reader lands: every BMP image line fails to open.
#include "readers/bmp_reader.hpp"

#include "driver/run_state.hpp"

namespace zem {

std::int32_t LoadedBitmap::width() const { return 0; }
std::int32_t LoadedBitmap::height() const { return 0; }
std::int32_t LoadedBitmap::bitCount() const { return 8; }
std::int32_t LoadedBitmap::paletteCount() const { return 0; }
std::uint32_t LoadedBitmap::stride() const { return 0; }

std::optional<LoadedBitmap> loadBmp(RunState& run, std::string_view, const CellGeometry&, TransparentKey&, bool,
                                    std::uint32_t, std::int32_t) {
    run.readerError("could not open");
    return std::nullopt;
}

bool cutBmp(RunState&, LoadedBitmap&, const CellGeometry&, const TransparentKey&, bool, bool, std::int32_t,
            std::string_view) {
    return false;
}

}  // namespace zem
