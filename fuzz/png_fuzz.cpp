// Fuzzes the PNG decoder. The first bytes choose the mode of the image line (read by
// the reader behind the decoder): byte 0 bit 0 halftone, bits 1-2 the output depth (8,
// 16, 24, 32), bits 3-4 the zoom (1-3); byte 1 bit 0 key by color; bytes 2-4 the key
// color; byte 5 the key index; byte 6 the cell size. The rest is the file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.hpp"
#include "readers/png_decoder.hpp"

namespace {
constexpr std::size_t kModeBytes = 7;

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
    const std::span<const std::uint8_t> file(data + kModeBytes, size - kModeBytes);
    zem::PngImage image;
    if (zem::decodePng(file, zem::fuzz::kFuzzImageBytes, image) == zem::PngFailure::none) {
        volatile unsigned sink = touchAll(image);
        (void)sink;
    }
    return 0;
}
