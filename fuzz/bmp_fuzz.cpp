// Fuzzes the BMP reader and the cutter behind it, through the image pipeline. The first bytes choose the mode:
// byte 0 bit 0 halftone, bits 1-2 the output depth (8, 16, 24, 32), bits 3-4 the zoom
// (1-3); byte 1 bit 0 key by color; bytes 2-4 the key color; byte 5 the key index;
// byte 6 the cell size. The rest is the file.
#include <cstddef>
#include <cstdint>

#include "driver/image_pipeline.hpp"
#include "fuzz_support.hpp"
#include "settings/image_params.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < zem::fuzz::kImageModeBytes) {
        return 0;
    }
    zem::fuzz::QuietRun quiet;
    zem::fuzz::applyImageMode(data, quiet.run.params);
    const std::string path =
        zem::fuzz::writeScratchFile(".bmp", data + zem::fuzz::kImageModeBytes, size - zem::fuzz::kImageModeBytes);
    quiet.run.messages.report(quiet.run.convert(path));
    return 0;
}
