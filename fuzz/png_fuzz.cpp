// Fuzzes the PNG decoder on its own, then the PNG reader and the cutter behind it
// through the image pipeline. The first bytes choose the mode: byte 0 bit 0 halftone, bits 1-2 the output depth (8,
// 16, 24, 32), bits 3-4 the zoom (1-3); byte 1 bit 0 key by color, bit 1 keep the
// chunks' checksums as they are; bytes 2-4 the key color; byte 5 the key index; byte
// 6 the cell size. The rest is the file.
//
// Unless byte 1 says otherwise, every chunk's checksum is recomputed first: nearly
// every mutation would otherwise end at the checksum test.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "driver/image_pipeline.hpp"
#include "fuzz_support.hpp"
#include "readers/png_decoder.hpp"
#include "settings/image_params.hpp"

namespace {
constexpr std::size_t kModeBytes = zem::fuzz::kImageModeBytes;
constexpr std::uint8_t kKeepChecksums = 2;

// Reads every delivered byte, so that a row or mask shorter than its header claims
// shows up under the address sanitizer.
unsigned touchAll(const zem::PngImage& image) {
    unsigned sum = 0;
    const zem::PngHeader& h = image.header;
    for (std::uint32_t y = 0; y < h.height; ++y) {
        const std::uint8_t* row = image.row(y);
        sum += row[0] + row[h.stride - 1];
        if (h.hasAlphaMask) {
            sum += image.maskRow(y)[0] + image.maskRow(y)[h.width - 1];
        }
    }
    return sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kModeBytes) {
        return 0;
    }
    std::vector<std::uint8_t> file(data + kModeBytes, data + size);
    if ((data[1] & kKeepChecksums) == 0) {
        zem::fuzz::fixPngChecksums(file);
    }
    zem::PngImage image;
    if (zem::decodePng(file, zem::fuzz::kFuzzImageBytes, image) == zem::PngFailure::none) {
        volatile unsigned sink = touchAll(image);
        (void)sink;
    }

    zem::fuzz::QuietRun quiet;
    zem::fuzz::applyImageMode(data, quiet.run.params);
    const std::string path = zem::fuzz::writeScratchFile(".png", file.data(), file.size());
    quiet.run.messages.report(quiet.run.convert(path));
    return 0;
}
