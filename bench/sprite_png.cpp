// Writes the PNG twin of an Aseprite sprite: its frames drawn by the reader's frame
// composer and stacked top to bottom, RGBA, through libspng. bench/compare.sh converts
// both and checks that the archives are the same bytes.
#include <spng.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/byte_block.hpp"
#include "platform/file.hpp"
#include "readers/aseprite_compose.hpp"
#include "readers/aseprite_file.hpp"

// Holds the whole sprite and the whole sheet in memory: parse, compose every frame into its own
// slice of the sheet, then encode the sheet in one call. Exit status 2 means wrong usage, 1 a
// failed step.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sprite_png SPRITE.aseprite OUT.png\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    // c stays an int so that a 0xFF byte is not taken for EOF.
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    std::fclose(in);
    zem::aseprite::Sprite sprite;
    if (zem::aseprite::parseSprite(bytes, sprite) != zem::aseprite::Failure::none ||
        sprite.depth != zem::aseprite::Depth::rgba) {
        std::fprintf(stderr, "%s: not an RGBA sprite this reader reads\n", argv[1]);
        return 1;
    }
    // Four bytes per pixel holds because other depths were turned away above; a 32 x 16 frame
    // takes 2048 bytes.
    const std::size_t frameBytes = std::size_t{sprite.width} * sprite.height * 4;
    std::vector<std::uint8_t> sheet(frameBytes * sprite.frameCount);
    zem::aseprite::FrameComposer composer(sprite, zem::physicalMemoryBytes());
    for (std::size_t f = 0; f < sprite.frameCount; ++f) {
        // Rows carry no padding, so frames laid end to end are already one taller image: with
        // 2048-byte frames, frame 2 starts at byte 4096.
        if (composer.compose(f, std::span<std::uint8_t>(sheet.data() + f * frameBytes, frameBytes)) !=
            zem::aseprite::Failure::none) {
            std::fprintf(stderr, "%s: frame %zu cannot be drawn\n", argv[1], f);
            return 1;
        }
    }
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
    // Width stays one frame's, height covers all: three 32 x 16 frames make a 32 x 48 image.
    spng_ihdr ihdr{
        sprite.width, std::uint32_t{sprite.height} * sprite.frameCount, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
    spng_set_ihdr(context.get(), &ihdr);
    std::FILE* out = std::fopen(argv[2], "wb");
    bool written =
        out != nullptr && spng_set_png_file(context.get(), out) == 0 &&
        spng_encode_image(context.get(), sheet.data(), sheet.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0;
    if (out != nullptr) {
        // The context goes first, while the stream it was given is still open.
        context.reset();
        // fclose stands left of && so that it runs even after a failed encode; its result counts
        // because buffered bytes may only reach the disk here.
        written = std::fclose(out) == 0 && written;
    }
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
