// zemdump's zlib PNG writer (the Windows build has no libpng): what it writes, read back
// with libspng, shows the pixels it was given, for small, opaque, transparent and
// incompressible pictures (the last spans several IDAT chunks).
#if defined(ZEM_HAVE_ZLIB_PNG)

#include <gtest/gtest.h>
#include <spng.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "images.hpp"
#include "support/test_support.hpp"

namespace {

using zem::test::TempDir;

// Each table row drives one round trip: a generated RGBA picture goes through zemdump::writePng
// into a temporary folder, and the decoded file comes back in the same 8-bit RGBA layout, so the
// two buffers can be compared whole. The generator has no outside input, so a failing row fails
// with the same bytes on each run. Opacity changes only what is expected, not what is generated. A
// last test takes the error path, where the writer answers with false and a text.
constexpr std::size_t kRgba = 4;
constexpr std::uint8_t kOpaque = 0xFF;

// A picture whose every byte depends on its position (a multiplier spreads the values
// so that deflate cannot shrink a large one much).
zemdump::RgbaImage patternedImage(std::uint32_t width, std::uint32_t height, std::uint32_t multiplier) {
    zemdump::RgbaImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t{width} * height * kRgba);
    std::uint32_t state = 1;
    for (auto& byte : image.rgba) {
        // Unsigned arithmetic wraps, so overflow is well defined here. With multiplier 1 the state
        // grows by 12345 a step and its bits from 16 up change slowly: the first five bytes are 0
        // and the sixth is 1 (74071 >> 16).
        state = state * multiplier + 12345;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return image;
}

std::vector<std::uint8_t> readBackRgba(const std::string& file, std::uint32_t& width, std::uint32_t& height) {
    std::vector<std::uint8_t> pixels;
    const zem::test::Bytes bytes = zem::test::readBytes(file);
    // libspng reads from the caller's buffer, so `bytes` is declared before the context and
    // outlives it. The deleter frees the context on each return below.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), &spng_ctx_free);
    spng_ihdr ihdr{};
    std::size_t size = 0;
    if (!context || spng_set_png_buffer(context.get(), bytes.data(), bytes.size()) != 0 ||
        spng_get_ihdr(context.get(), &ihdr) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0) {
        ADD_FAILURE() << "cannot read " << file;
        // Width and height stay untouched here; the caller starts them at 0, so its size checks
        // fail too.
        return pixels;
    }
    width = ihdr.width;
    height = ihdr.height;
    pixels.resize(size);
    if (spng_decode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_RGBA8, 0) != 0) {
        ADD_FAILURE() << "cannot decode " << file;
    }
    return pixels;
}

struct WriteCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t multiplier;  // 1: smooth, compressible; large: noise
    bool opaque;
};

constexpr WriteCase kWriteCases[] = {
    {"one pixel", 1, 1, 1, false},
    {"small transparent", 3, 2, 1, false},
    {"small opaque", 5, 3, 1, true},
    {"noise over several chunks", 300, 200, 1103515245, false},
    {"opaque noise over several chunks", 257, 300, 1103515245, true},
};

TEST(ZlibPngWriter, PixelsReadBackAsWritten) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const zemdump::RgbaImage image = patternedImage(c.width, c.height, c.multiplier);
        const std::string file = (dir / "out.png").string();
        std::string error;
        ASSERT_TRUE(zemdump::writePng(file, image, c.opaque, error)) << error;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        const std::vector<std::uint8_t> pixels = readBackRgba(file, width, height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        std::vector<std::uint8_t> expected = image.rgba;
        // Alpha is the fourth byte of a pixel: for the 5 x 3 picture, offsets 3, 7, up to 59
        // become 0xFF. With `opaque` false the loop ends at once and the generated alpha must
        // survive.
        for (std::size_t i = 3; c.opaque && i < expected.size(); i += kRgba) {
            expected[i] = kOpaque;
        }
        EXPECT_EQ(pixels, expected);
    }
}

TEST(ZlibPngWriter, UnwritablePathIsAnError) {
    TempDir dir;
    // The folder "missing" is never created, so the file cannot be opened.
    const std::string file = (dir / "missing" / "out.png").string();
    std::string error;
    EXPECT_FALSE(zemdump::writePng(file, patternedImage(2, 2, 1), false, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
}

}  // namespace

#endif
