// libFuzzer harness for the archive loader: opens the input as an archive held in memory
// and, when it opens, decodes every pattern into exactly sized buffers. The same bytes
// read from a file, as the checks reach them, must give the same outcome in the same
// words; with a budget below their size, that outcome or ZEM_E_TOO_LARGE.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_support.hpp"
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

// The file read within `budget` bytes against the outcome of the bytes in memory.
void compareWithFile(const std::string& path, std::uint64_t budget, std::size_t size, ZemError code,
                     const ZemDiagnostic& expected) {
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    const ZemError fromFile = zemOpenFileWithin(path.c_str(), budget, &archive, &diagnostic);
    const bool sameOutcome = fromFile == code && std::strcmp(diagnostic.text, expected.text) == 0;
    if (!sameOutcome && (budget >= size || fromFile != ZEM_E_TOO_LARGE)) {
        __builtin_trap();
    }
    if ((fromFile == ZEM_OK) != (archive != nullptr)) {
        __builtin_trap();
    }
    zemClose(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    const ZemError code = zemOpenMemory(data, size, &archive, &diagnostic);
    if (code == ZEM_OK) {
        decodeEveryPattern(archive);
    }
    zemClose(archive);
    const std::string path = zem::fuzz::writeScratchFile(".ZEM", data, size);
    compareWithFile(path, size, size, code, diagnostic);
    compareWithFile(path, size / 2, size, code, diagnostic);
    std::remove(path.c_str());
    return 0;
}
