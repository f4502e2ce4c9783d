/*
 * Decodes PNG bytes into RGBA pixels through libspng; the file variant reads the whole file and
 * adds its path to failure messages before handing over the bytes.
 */
#include "support/picture.hpp"

#include <gtest/gtest.h>
#include <spng.h>

#include <memory>

namespace zem::test {

Picture decodePngPicture(const Bytes& png) {
    Picture picture;
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), &spng_ctx_free);
    spng_ihdr ihdr{};
    if (spng_set_png_buffer(context.get(), png.data(), png.size()) != 0 || spng_get_ihdr(context.get(), &ihdr) != 0) {
        ADD_FAILURE() << "not a PNG file";
        return picture;
    }
    // Widened before multiplying, so large dimensions do not wrap at 32 bits. A 3 x 2 picture
    // takes 6 pixels, 24 bytes.
    std::vector<Rgba> pixels(std::size_t{ihdr.width} * ihdr.height);
    if (spng_decode_image(context.get(), pixels.data(), pixels.size() * sizeof(Rgba), SPNG_FMT_RGBA8,
                          SPNG_DECODE_TRNS) != 0) {
        ADD_FAILURE() << "cannot decode a PNG file";
        return picture;
    }
    // Filled in only after a full decode, so a failure leaves the picture empty.
    picture.width = ihdr.width;
    picture.height = ihdr.height;
    picture.pixels = std::move(pixels);
    return picture;
}

Picture readPngPicture(const std::filesystem::path& file) {
    SCOPED_TRACE(file.string());
    return decodePngPicture(readBytes(file));
}

}  // namespace zem::test
