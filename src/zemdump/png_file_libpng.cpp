// writePng through libpng's simplified writer (hosts where libpng is installed).
#include <png.h>

#include <cstring>

#include "images.hpp"
#include "platform/file.hpp"
#include "platform/replacing_file.hpp"

namespace zemdump {

namespace {
constexpr std::size_t kRgba = 4;
constexpr std::size_t kRgb = 3;
}  // namespace

bool writePng(const std::string& path, const RgbaImage& image, bool opaque, std::string& error) {
    std::vector<std::uint8_t> rgb;
    // Points at the caller's RGBA bytes or, for an opaque picture, at `rgb`, which is declared out
    // here so that it outlives the block filling it.
    const std::uint8_t* pixels = image.rgba.data();
    png_image description;
    // libpng expects the structure zeroed before its version and size are set.
    std::memset(&description, 0, sizeof description);
    description.version = PNG_IMAGE_VERSION;
    description.width = image.width;
    description.height = image.height;
    description.format = PNG_FORMAT_RGBA;
    if (opaque) {
        rgb.reserve(std::size_t{image.width} * image.height * kRgb);
        for (std::size_t i = 0; i < image.rgba.size(); i += kRgba) {
            // Copies three bytes of each four and drops the alpha: a 2x1 image shrinks from 8
            // bytes to 6.
            rgb.insert(rgb.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                       image.rgba.begin() + static_cast<std::ptrdiff_t>(i + kRgb));
        }
        pixels = rgb.data();
        description.format = PNG_FORMAT_RGB;
    }
    // Written whole: a temporary file beside `path`, renamed over it once complete.
    zem::ReplacingFile output = zem::ReplacingFile::create(path);
    if (!output) {
        error = "cannot write '" + path + "'";
        return false;
    }
    zem::File file = output.takeFile();
    // The zeros mean no conversion to 8 bits and rows packed without gaps.
    if (png_image_write_to_stdio(&description, file.get(), 0, pixels, 0, nullptr) == 0) {
        error = "cannot write '" + path + "': " + description.message;
        png_image_free(&description);
        return false;
    }
    // Closing can still fail on buffered bytes, so it is checked before commit replaces `path`.
    if (!file.close() || !output.commit()) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace zemdump
