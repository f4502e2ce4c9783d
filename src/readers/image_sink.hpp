// ImageSink: where a reader hands what it decoded. The driver implements it (symbol
// constants, the cutter, progress lines); readers only decode.
#pragma once

#include <cstdint>

#include "platform/status.hpp"
#include "readers/decoded_image.hpp"

namespace zem {

// How the patterns of a file are laid out.
enum class PatternLayout : unsigned char {
    sheet,       // one image cut into cells by the geometry; named after the file
    characters,  // one image per character, each one pattern; the first named by the path
};

// What a reader tells once, before its first image.
struct ImageFacts {
    PatternLayout layout = PatternLayout::sheet;
    std::uint32_t width = 0;  // sheet: the image after zoom; characters: one character before zoom
    std::uint32_t height = 0;
};

class ImageSink {
public:
    ImageSink() = default;
    ImageSink(const ImageSink&) = delete;
    ImageSink& operator=(const ImageSink&) = delete;
    virtual ~ImageSink() = default;

    virtual Status begin(const ImageFacts& facts) = 0;
    // One decoded image; `sequence` counts the images of one file from 0.
    virtual Status image(DecodedImage& image, std::int32_t sequence) = 0;
};

}  // namespace zem
