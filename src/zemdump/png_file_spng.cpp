// writePng through libspng's encoder.
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "images.hpp"
#include "platform/file.hpp"
#include "platform/replacing_file.hpp"

namespace zemdump {

namespace {
constexpr std::size_t kRgba = 4;
constexpr std::size_t kRgb = 3;
}  // namespace

namespace {

struct EncoderDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// The PNG file's bytes through libspng's encoder: 8-bit RGB or RGBA, not interlaced.
bool encodePng(const RgbaImage& image, const std::uint8_t* pixels, bool opaque, std::vector<std::uint8_t>& file,
               std::string& error) {
    // Frees the context on each return below.
    std::unique_ptr<spng_ctx, EncoderDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        error = "out of memory";
        return false;
    }
    spng_ctx* ctx = context.get();
    // The zeroed fields left unset select the standard compression and filter methods and no
    // interlacing.
    spng_ihdr ihdr{};
    ihdr.width = image.width;
    ihdr.height = image.height;
    ihdr.bit_depth = 8;
    ihdr.color_type = opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // Must match the header's size and color type: 2x1 pixels take 6 bytes as RGB and 8 as RGBA.
    // Widening to size_t first keeps the product out of 32-bit arithmetic.
    const std::size_t bytes = std::size_t{image.width} * image.height * (opaque ? kRgb : kRgba);
    // Each later step runs only while `result` is 0, so the first error code survives to the
    // message below.
    int result = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (result == 0) {
        result = spng_set_ihdr(ctx, &ihdr);
    }
    if (result == 0) {
        // SPNG_FMT_PNG says the pixels already have the layout the header describes; the finalize
        // flag also writes the closing chunk.
        result = spng_encode_image(ctx, pixels, bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    std::size_t length = 0;
    // The encoder hands its buffer over to the caller, who releases it with free. After an earlier
    // error the call is skipped and `buffer` stays null.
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

bool writePng(const std::string& path, const RgbaImage& image, bool opaque, std::string& error) {
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* pixels = image.rgba.data();
    if (opaque) {
        rgb.reserve(std::size_t{image.width} * image.height * kRgb);
        for (std::size_t i = 0; i < image.rgba.size(); i += kRgba) {
            rgb.insert(rgb.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                       image.rgba.begin() + static_cast<std::ptrdiff_t>(i + kRgb));
        }
        // Taken after the loop, once `rgb` has stopped growing.
        pixels = rgb.data();
    }
    std::vector<std::uint8_t> bytes;
    // Encoding finishes in memory before any file is created, so a picture that cannot be encoded
    // leaves the disk untouched.
    if (!encodePng(image, pixels, opaque, bytes, error)) {
        // encodePng left its bare reason in `error`; the path is put in front of it.
        error = "cannot write '" + path + "': " + error;
        return false;
    }
    // Written whole: a temporary file beside `path`, renamed over it once complete.
    zem::ReplacingFile output = zem::ReplacingFile::create(path);
    if (!output) {
        error = "cannot write '" + path + "'";
        return false;
    }
    zem::File file = output.takeFile();
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error = "cannot write '" + path + "'";
        return false;
    }
    // The close flushes what fwrite buffered, so its result counts before commit puts the file at
    // `path`.
    if (!file.close() || !output.commit()) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace zemdump
