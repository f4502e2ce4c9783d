// encodePng and writePng through libspng's encoder.
#include <spng.h>

#include <cstdlib>
#include <memory>

#include "images.hpp"
#include "whole_file.hpp"

namespace zemdump {

namespace {

// Bytes per pixel, the factor between an image's pixel count and its buffer size.
constexpr std::size_t kRgba = 4;
constexpr std::size_t kRgb = 3;

// Lets unique_ptr release the encoder context on each return path.
struct EncoderDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// The PNG file's bytes through libspng's encoder: 8-bit RGB or RGBA, not interlaced.
bool encodePixels(const RgbaImage& image, const std::uint8_t* pixels, bool opaque, std::vector<std::uint8_t>& file,
                  std::string& error) {
    std::unique_ptr<spng_ctx, EncoderDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        error = "out of memory";
        return false;
    }
    spng_ctx* ctx = context.get();
    spng_ihdr ihdr{};
    ihdr.width = image.width;
    ihdr.height = image.height;
    ihdr.bit_depth = 8;
    // Must agree with the layout of the pixels, since SPNG_FMT_PNG below tells the encoder that
    // they already have the header's format.
    ihdr.color_type = opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // A 10 by 4 image takes 120 bytes as RGB and 160 as RGBA.
    const std::size_t bytes = std::size_t{image.width} * image.height * (opaque ? kRgb : kRgba);
    // Each step runs only while the result is 0, so the first failure's code survives for the
    // message.
    int result = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (result == 0) {
        result = spng_set_ihdr(ctx, &ihdr);
    }
    if (result == 0) {
        result = spng_encode_image(ctx, pixels, bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    std::size_t length = 0;
    // The encoder hands over ownership of this buffer, which came from malloc; hence free as the
    // deleter.
    std::unique_ptr<void, decltype(&std::free)> buffer(
        result == 0 ? spng_get_png_buffer(ctx, &length, &result) : nullptr, &std::free);
    if (result != 0 || !buffer) {
        error = spng_strerror(result);
        return false;
    }
    const auto* begin = static_cast<const std::uint8_t*>(buffer.get());
    file.assign(begin, begin + length);
    return true;
}

}  // namespace

bool encodePng(const RgbaImage& image, bool opaque, std::vector<std::uint8_t>& file, std::string& error) {
    // The stored pixels already are RGBA, so they go in without a copy.
    if (!opaque) {
        return encodePixels(image, image.rgba.data(), false, file, error);
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{image.width} * image.height * kRgb);
    // Keeps the first three bytes of each four: 10, 20, 30, 255 becomes 10, 20, 30. Alpha is
    // dropped, not blended in.
    for (std::size_t i = 0; i < image.rgba.size(); i += kRgba) {
        rgb.insert(rgb.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   image.rgba.begin() + static_cast<std::ptrdiff_t>(i + kRgb));
    }
    return encodePixels(image, rgb.data(), true, file, error);
}

bool writePng(const std::string& path, const RgbaImage& image, bool opaque, std::string& error) {
    std::vector<std::uint8_t> bytes;
    // Encoding comes first, so a failure here leaves the file at the path untouched.
    if (!encodePng(image, opaque, bytes, error)) {
        error = "cannot write '" + path + "': " + error;
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

}  // namespace zemdump
