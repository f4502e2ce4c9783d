// libFuzzer harness for the archive loader: opens the input as an archive held in memory
// and, when it opens, decodes every pattern into exactly sized buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zem_loader.h"

namespace {

// Patterns whose decoded size exceeds this are skipped: a row of transparent pixels takes
// 4 bytes in the archive but width x bytes per pixel once decoded.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 20;

void decodeEveryPattern(const ZemArchive* archive) {
    const std::uint32_t count = zemPatternCount(archive);
    for (std::uint32_t k = 0; k < count; ++k) {
        ZemPatternInfo info{};
        if (zemPatternInfo(archive, k, &info) != ZEM_OK) {
            __builtin_trap();
        }
        const std::uint64_t pixelCount = zemMaskBufferSize(archive, k);
        if (pixelCount > kMaxDecodedPixels) {
            continue;
        }
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(zemPixelBufferSize(archive, k)));
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(pixelCount));
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixelCount) * 4U);
        // An archive that opened must decode: any failure here is a loader fault.
        if (zemDecodePattern(archive, k, pixels.data(), pixels.size(), mask.data(), mask.size()) != ZEM_OK ||
            zemDecodeRgba(archive, k, rgba.data(), rgba.size()) != ZEM_OK) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    if (zemOpenMemory(data, size, &archive, &diagnostic) == ZEM_OK) {
        decodeEveryPattern(archive);
    }
    zemClose(archive);
    return 0;
}
