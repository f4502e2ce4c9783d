// Decoding fixture images in-process as an image line does, and the expected output
// of the shared fill: the harness the reader and fill tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/input_files.hpp"
#include "messages/message_sink.hpp"
#include "readers/bmp_reader.hpp"
#include "readers/reader_memory.hpp"
#include "support/bmp_fixture.hpp"
#include "support/dither_reference.hpp"
#include "support/noise.hpp"
#include "support/test_support.hpp"

namespace zem::test {

struct LoadOptions {
    bool halftone = false;
    std::uint32_t zoom = 1;
    std::int32_t depth = 8;
    CellGeometry geometry;
    TransparentKey key;
};

inline LoadOptions converting(std::int32_t depth) {
    LoadOptions options;
    options.halftone = true;
    options.depth = depth;
    return options;
}

// What the reader works with: the failure lines' sink, its run-long memory, and the
// opener of image paths.
struct ReaderParts {
    explicit ReaderParts(TextWriter& console) : messages(console) {}
    MessageSink messages;
    ReaderMemory readers;
    InputFiles inputs;
};

struct Harness {
    std::string messages;
    TextWriter writer{&messages};
    ReaderParts run{writer};
    test::TempDir dir;

    // Opens `path` as an image line does (as written, then under the settings
    // directory) and decodes it; a failure writes its line. The options' key becomes
    // the image's key, the one the cutter takes.
    std::optional<DecodedImage> loadPath(const std::string& path, LoadOptions& options) {
        InputFile input = run.inputs.openImage(path);
        if (!input) {
            run.messages.report(Status::failure(msg::ImageCannotOpen));
            return std::nullopt;
        }
        ImageParams params;
        params.geometry = options.geometry;
        params.key = options.key;
        params.halftone = options.halftone;
        params.zoom = options.zoom;
        params.bitsPerPixel = options.depth;
        DecodedImage image;
        const Status status = decodeBmp(input.file, params, run.readers, image);
        run.messages.report(status);
        if (!status) {
            return std::nullopt;
        }
        options.key = image.key;
        return image;
    }
    std::optional<DecodedImage> load(const BmpFixture& fixture, LoadOptions& options,
                                     const std::string& name = "image.bmp") {
        test::writeBmp(dir / name, fixture);
        return loadPath((dir / name).string(), options);
    }
    std::optional<DecodedImage> load(const BmpFixture& fixture) {
        LoadOptions options;
        return load(fixture, options);
    }
};

// Row y of the image, counted from the top.
inline const std::uint8_t* rowFromTop(DecodedImage& bitmap, int y) {
    return bitmap.block.data() + static_cast<std::size_t>(static_cast<int>(bitmap.height) - 1 - y) * bitmap.rowBytes;
}

inline int packed16(std::uint32_t rgb) {
    return ((((rgb >> 16) & 255) / 8) << 10) | ((((rgb >> 8) & 255) / 8) << 5) | ((rgb & 255) / 8);
}

// The expected output value of pixel (x, y) from the top of the zoomed image.
struct Expectation {
    std::vector<std::uint32_t> colors;  // source colors 0xRRGGBB, top row first
    int width = 0;                      // source width
    int zoom = 1;
    int horizontalPeriod = 0;
    int verticalPeriod = 0;
    int depth = 8;
    std::optional<std::uint32_t> transparent;  // a source color keyed out

    int at(int x, int y) const {
        const std::uint32_t c = colors[static_cast<std::size_t>((y / zoom) * width + x / zoom)];
        const int column = horizontalPeriod == 0 ? 0 : (x % horizontalPeriod) % 8;
        const int row = verticalPeriod == 0 ? 0 : (y % verticalPeriod) % 8;
        if (depth == 8) {
            return transparent == c ? 9 : referenceHalftone(c, column, row);
        }
        return transparent == c ? packed16(c) : reference16(c, column % 4, row % 4);
    }
};

inline void expectConverted(DecodedImage& bitmap, const Expectation& e) {
    const int bytes = e.depth / 8;
    for (int y = 0; y < static_cast<int>(bitmap.height); ++y) {
        const std::uint8_t* row = rowFromTop(bitmap, y);
        for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
            const int got = bytes == 1 ? row[x] : row[2 * x] | (row[2 * x + 1] << 8);
            ASSERT_EQ(got, e.at(x, y)) << "x " << x << " y " << y;
        }
    }
}

// Colors that spread over many cube cells and remainders.
inline std::vector<std::uint32_t> sampleColors(int count) {
    std::vector<std::uint32_t> colors;
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        colors.push_back((test::nextRandom(seed) >> 8) & 0xFFFFFF);
    }
    return colors;
}

inline BmpFixture trueColor(int width, int height, std::vector<std::uint32_t> colors) {
    BmpFixture f;
    f.bitCount = 24;
    f.width = width;
    f.height = height;
    f.pixels = std::move(colors);
    return f;
}

inline std::vector<std::array<std::uint8_t, 4>> grayPalette(int count) {
    std::vector<std::array<std::uint8_t, 4>> palette;
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / std::max(count - 1, 1));
        palette.push_back({v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(i), 0x40});
    }
    return palette;
}

}  // namespace zem::test
