// Fuzzes the BMP reader and the cutter behind it, through the image pipeline. The first bytes choose the mode:
// byte 0 bit 0 halftone, bits 1-2 the output depth (8, 16, 24, 32), bits 3-4 the zoom
// (1-3); byte 1 bit 0 key by color; bytes 2-4 the key color; byte 5 the key index;
// byte 6 the cell size. The rest is the file.
#include <array>
#include <cstddef>
#include <cstdint>

#include "driver/image_pipeline.hpp"
#include "fuzz_support.hpp"
#include "settings/image_params.hpp"

namespace {
constexpr std::size_t kModeBytes = 7;
constexpr std::array<std::int32_t, 4> kDepths = {8, 16, 24, 32};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kModeBytes) {
        return 0;
    }
    zem::fuzz::QuietRun quiet;
    const bool halftone = (data[0] & 1) != 0;
    const std::int32_t depth = kDepths[(data[0] >> 1) & 3];
    const std::uint32_t zoom = 1 + ((data[0] >> 3) & 3) % 3;
    zem::TransparentKey key;
    key.byColor = (data[1] & 1) != 0;
    key.color = {data[2], data[3], data[4], 0};
    key.index = data[5];
    zem::CellGeometry geometry;
    geometry.cellWidth = data[6] & 0x3F;
    geometry.cellHeight = data[6] >> 4;

    const std::string path = zem::fuzz::writeScratchFile(".bmp", data + kModeBytes, size - kModeBytes);
    zem::ImageParams& params = quiet.run.params;
    params.geometry = geometry;
    params.key = key;
    params.halftone = halftone;
    params.zoom = zoom;
    params.bitsPerPixel = depth;
    quiet.run.messages.report(quiet.run.convert(path));
    return 0;
}
