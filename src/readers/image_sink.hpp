// ImageSink: where a reader hands what it decoded. The driver implements it (the
// archive's limits, symbol constants, the cutter, progress lines); readers only decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messages/status.hpp"
#include "readers/decoded_image.hpp"

namespace zem {

// How the patterns of a file are laid out.
enum class PatternLayout : unsigned char {
    sheet,       // one image cut into cells by the geometry; named after the file
    characters,  // one image per character, each one pattern; the first named by the path
};

// A named range of frames (inclusive, from 0).
struct FrameTag {
    std::string name;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
};

// A sheet that is the frames of an animation stacked top to bottom, all of one height.
struct SheetFrames {
    std::uint32_t frameHeight = 0;  // rows of one frame, before zoom
    std::uint32_t frameCount = 0;
    std::vector<FrameTag> tags;
    // The first frame after the first whose palette changes an entry the sheet's
    // pixels use, and that entry; frame 0: no such frame.
    std::uint32_t paletteChangeFrame = 0;
    std::uint32_t paletteChangeEntry = 0;
};

// What a reader tells once, before its first image.
struct ImageFacts {
    PatternLayout layout = PatternLayout::sheet;
    std::uint32_t width = 0;  // sheet: the image after zoom; characters: one character before zoom
    std::uint32_t height = 0;
    const SheetFrames* frames = nullptr;  // a sheet of frames: what they are
};

// What a reader is about to decode, told before it allocates the images or reads
// their pixels.
struct PlannedImages {
    PatternLayout layout = PatternLayout::sheet;
    std::uint32_t width = 0;  // one image after zoom
    std::uint32_t height = 0;
    std::uint64_t count = 1;  // images of that size the file can deliver
};

class ImageSink {
public:
    ImageSink() = default;
    ImageSink(const ImageSink&) = delete;
    ImageSink& operator=(const ImageSink&) = delete;
    virtual ~ImageSink() = default;

    // Once, after the header checks and the memory budget, before anything large is
    // allocated or decoded: fails when the images cannot be stored, with the failure
    // storing them would meet.
    virtual Status admit(const PlannedImages& planned) = 0;
    virtual Status begin(const ImageFacts& facts) = 0;
    // One decoded image; `sequence` counts the images of one file from 0.
    virtual Status image(DecodedImage& image, std::int32_t sequence) = 0;
};

}  // namespace zem
