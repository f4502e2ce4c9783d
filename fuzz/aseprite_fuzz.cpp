// Fuzzes the Aseprite reader: the file model and the frame composer on their own,
// then the reader and the cutter behind it through the image pipeline. The first
// bytes choose the mode: byte 0 bit 0 halftone, bits 1-2 the output depth (8, 16,
// 24, 32), bits 3-4 the zoom (1-3); byte 1 bit 0 key by color; bytes 2-4 the key
// color; byte 5 the key index; byte 6 the cell size. The rest is the file.
//
// The seeds hold raw cels beside compressed ones: a mutation inside a zlib stream
// mostly ends at its checksum, one in a raw cel reaches the compositing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "driver/image_pipeline.hpp"
#include "fuzz_support.hpp"
#include "readers/aseprite_compose.hpp"
#include "readers/aseprite_file.hpp"
#include "settings/image_params.hpp"

namespace {
constexpr std::size_t kModeBytes = zem::fuzz::kImageModeBytes;

// Draws every frame of the sprite, reading each canvas's first and last bytes.
void drawFrames(std::span<const std::uint8_t> file) {
    using namespace zem::aseprite;
    Sprite sprite;
    if (parseSprite(file, sprite) != Failure::none) {
        return;
    }
    const std::uint64_t bytes = std::uint64_t{sprite.width} * sprite.height * bytesPerPixel(sprite.depth);
    if (bytes > zem::fuzz::kFuzzImageBytes) {
        return;
    }
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(bytes));
    FrameComposer composer(sprite, zem::fuzz::kFuzzImageBytes);
    unsigned sum = 0;
    for (std::size_t frame = 0; frame < sprite.frameCount; ++frame) {
        if (composer.compose(frame, canvas) != Failure::none) {
            return;
        }
        sum += canvas.front() + canvas.back();
    }
    volatile unsigned sink = sum;
    (void)sink;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kModeBytes) {
        return 0;
    }
    const std::span<const std::uint8_t> file(data + kModeBytes, size - kModeBytes);
    drawFrames(file);

    zem::fuzz::QuietRun quiet;
    zem::fuzz::applyImageMode(data, quiet.run.params);
    const std::string path = zem::fuzz::writeScratchFile(".aseprite", file.data(), file.size());
    quiet.run.messages.report(quiet.run.convert(path));
    return 0;
}
