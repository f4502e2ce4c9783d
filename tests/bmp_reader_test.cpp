// The BMP reader, run in-process on fixture files; the decoded rows are inspected
// byte by byte. Expected dither results come from the reference dithers in
// support/dither_reference, independently of the reader's tables.
#include "readers/bmp_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "driver/run_state.hpp"
#include "messages/sjis_messages.hpp"
#include "palette/halftone_palette.hpp"
#include "readers/bmp_header.hpp"
#include "support/bmp_fixture.hpp"
#include "support/dither_reference.hpp"
#include "support/noise.hpp"
#include "support/test_support.hpp"

namespace zem {
namespace {

using test::abortLine;
using test::bgr;
using test::BmpFixture;
using test::Bytes;
using test::sjisText;

struct LoadOptions {
    bool halftone = false;
    std::uint32_t zoom = 1;
    std::int32_t depth = 8;
    CellGeometry geometry;
    TransparentKey key;
};

LoadOptions converting(std::int32_t depth) {
    LoadOptions options;
    options.halftone = true;
    options.depth = depth;
    return options;
}

struct Harness {
    std::string messages;
    TextWriter writer{&messages};
    RunState run{writer};
    test::TempDir dir;

    // Opens `path` as an image line does (as written, then under the settings
    // directory) and decodes it; a failure writes its line. The options' key becomes
    // the key after conversion.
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
const std::uint8_t* rowFromTop(DecodedImage& bitmap, int y) {
    return bitmap.pixels() + static_cast<std::size_t>(bitmap.height() - 1 - y) * bitmap.stride();
}

// ----------------------------------------------------------------- references

using test::reference16;
using test::referenceHalftone;

int packed16(std::uint32_t rgb) {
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

void expectConverted(DecodedImage& bitmap, const Expectation& e) {
    const int bytes = e.depth / 8;
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* row = rowFromTop(bitmap, y);
        for (int x = 0; x < bitmap.width(); ++x) {
            const int got = bytes == 1 ? row[x] : row[2 * x] | (row[2 * x + 1] << 8);
            ASSERT_EQ(got, e.at(x, y)) << "x " << x << " y " << y;
        }
    }
}

// Colors that spread over many cube cells and remainders.
std::vector<std::uint32_t> sampleColors(int count) {
    std::vector<std::uint32_t> colors;
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        colors.push_back((test::nextRandom(seed) >> 8) & 0xFFFFFF);
    }
    return colors;
}

BmpFixture trueColor(int width, int height, std::vector<std::uint32_t> colors) {
    BmpFixture f;
    f.bitCount = 24;
    f.width = width;
    f.height = height;
    f.pixels = std::move(colors);
    return f;
}

std::vector<std::array<std::uint8_t, 4>> grayPalette(int count) {
    std::vector<std::array<std::uint8_t, 4>> palette;
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / std::max(count - 1, 1));
        palette.push_back({v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(i), 0x40});
    }
    return palette;
}

// ----------------------------------------------------------------- header checks

TEST(BmpReader, HeaderChecksInTheirOrder) {
    struct Case {
        const char* what;
        void (*change)(BmpFixture&);
        bool converting;
        std::string message;
    };
    const std::string invalid = sjisText(msg::BmpInvalid);
    const std::string colors = sjisText(msg::UnsupportedColors);
    const std::string compressed = sjisText(msg::BmpCompressed);
    const Case cases[] = {
        {"file header short", [](BmpFixture& f) { f.truncateTo = 13; }, false, invalid},
        {"empty file", [](BmpFixture& f) { f.truncateTo = 0; }, true, invalid},
        {"magic",
         [](BmpFixture& f) {
             f.magic = {'B', 'A'};
         },
         false, invalid},
        {"info header short", [](BmpFixture& f) { f.truncateTo = 53; }, false, invalid},
        {"header size 12", [](BmpFixture& f) { f.headerSize = 12; }, false, invalid},
        {"header size 39 before planes", [](BmpFixture& f) { f.headerSize = 39, f.planes = 2; }, false, invalid},
        {"planes 2", [](BmpFixture& f) { f.planes = 2; }, false, colors},
        {"planes 0 before compression", [](BmpFixture& f) { f.planes = 0, f.compression = 1; }, true, colors},
        {"bit count 2", [](BmpFixture& f) { f.bitCount = 2; }, false, colors},
        {"bit count 16", [](BmpFixture& f) { f.bitCount = 16; }, false, colors},
        {"bit count 16 converting", [](BmpFixture& f) { f.bitCount = 16; }, true, colors},
        {"bit count 32", [](BmpFixture& f) { f.bitCount = 32; }, false, colors},
        {"bit count 32 converting", [](BmpFixture& f) { f.bitCount = 32; }, true, colors},
        {"24-bit indexed mode", [](BmpFixture& f) { f.bitCount = 24; }, false, colors},
        {"24-bit RLE indexed mode", [](BmpFixture& f) { f.bitCount = 24, f.compression = 1; }, false, colors},
        {"24-bit RLE converting", [](BmpFixture& f) { f.bitCount = 24, f.compression = 1; }, true, compressed},
        {"RLE 8-bit", [](BmpFixture& f) { f.compression = 1; }, false, compressed},
        {"RLE 8-bit converting", [](BmpFixture& f) { f.compression = 1; }, true, compressed},
        {"RLE 4-bit", [](BmpFixture& f) { f.bitCount = 4, f.compression = 2; }, false, compressed},
        {"width 0", [](BmpFixture& f) { f.width = 0; }, false, invalid},
        {"width negative", [](BmpFixture& f) { f.width = -4; }, true, invalid},
        {"height 0", [](BmpFixture& f) { f.height = 0; }, false, invalid},
    };
    for (const Case& c : cases) {
        Harness h;
        BmpFixture f;
        f.width = 4;
        f.height = 2;
        f.palette = grayPalette(256);
        c.change(f);
        LoadOptions options;
        options.halftone = c.converting;
        EXPECT_FALSE(h.load(f, options).has_value()) << c.what;
        EXPECT_EQ(h.messages, abortLine(c.message)) << c.what;
    }
}

TEST(BmpHeader, EachCheckOnItsOwn) {
    BmpHeaders good;
    good.magic = {'B', 'M'};
    good.headerSize = 40;
    good.width = 3;
    good.height = -2;
    good.planes = 1;
    good.bitCount = 8;
    struct Case {
        const char* what;
        void (*change)(BmpHeaders&);
        bool converting;
        const char* failure;  // null: accepted
    };
    const std::vector<Case> cases = {
        {"as made", [](BmpHeaders&) {}, false, nullptr},
        {"magic",
         [](BmpHeaders& h) {
             h.magic = {'B', 'A'};
         },
         false, sjisText(msg::BmpInvalid)},
        {"short info header", [](BmpHeaders& h) { h.headerSize = 39; }, false, sjisText(msg::BmpInvalid)},
        {"two planes", [](BmpHeaders& h) { h.planes = 2; }, false, sjisText(msg::UnsupportedColors)},
        {"24 bits indexed", [](BmpHeaders& h) { h.bitCount = 24; }, false, sjisText(msg::UnsupportedColors)},
        {"24 bits converting", [](BmpHeaders& h) { h.bitCount = 24; }, true, nullptr},
        {"32 bits converting", [](BmpHeaders& h) { h.bitCount = 32; }, true, sjisText(msg::UnsupportedColors)},
        {"compressed", [](BmpHeaders& h) { h.compression = 1; }, false, sjisText(msg::BmpCompressed)},
        {"width 0", [](BmpHeaders& h) { h.width = 0; }, false, sjisText(msg::BmpInvalid)},
        {"height 0", [](BmpHeaders& h) { h.height = 0; }, false, sjisText(msg::BmpInvalid)},
        // The order of the checks decides which line a file with two faults gets.
        {"planes before depth", [](BmpHeaders& h) { h.planes = 0, h.bitCount = 2; }, false,
         sjisText(msg::UnsupportedColors)},
        {"depth before compression", [](BmpHeaders& h) { h.bitCount = 16, h.compression = 3; }, false,
         sjisText(msg::UnsupportedColors)},
        {"compression before size", [](BmpHeaders& h) { h.compression = 1, h.width = -1; }, false,
         sjisText(msg::BmpCompressed)},
    };
    for (const Case& c : cases) {
        BmpHeaders headers = good;
        c.change(headers);
        const Status status = checkBmpHeaders(headers, c.converting);
        EXPECT_EQ(status.ok(), c.failure == nullptr) << c.what;
        if (c.failure != nullptr) {
            EXPECT_EQ(sjisText(status), c.failure) << c.what;
        }
    }
    // The table entries: colors used when in range, else the whole table.
    for (const auto& [bits, used, entries] : std::vector<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>>{
             {1, 0, 2}, {4, 3, 3}, {4, 17, 16}, {8, 256, 256}, {24, 5, 0}}) {
        BmpHeaders headers = good;
        headers.bitCount = bits;
        headers.colorsUsed = used;
        EXPECT_EQ(bmpTableEntries(headers), entries) << bits << " bits, " << used << " used";
    }
}

TEST(BmpReader, LongerHeadersAreSkippedBeforeTheColorTable) {
    for (std::uint32_t headerSize : {40U, 52U, 108U, 124U}) {
        Harness h;
        BmpFixture f;
        f.headerSize = headerSize;
        f.bitCount = 4;
        f.width = 3;
        f.height = 1;
        f.palette = grayPalette(16);
        f.pixels = {15, 0, 7};
        auto bitmap = h.load(f);
        ASSERT_TRUE(bitmap) << headerSize << h.messages;
        EXPECT_EQ(h.messages, "");
        EXPECT_EQ(bitmap->paletteCount(), 16);
        EXPECT_EQ(0, std::memcmp(bitmap->palette(), f.palette.data(), 64)) << headerSize;
        EXPECT_EQ(bitmap->pixels()[0], 15);
        EXPECT_EQ(bitmap->pixels()[2], 7);
    }
}

TEST(BmpReader, ColorsUsedSetsThePaletteCount) {
    struct Case {
        std::uint32_t colorsUsed;
        int tableEntries;  // entries the file holds
        int paletteCount;
    };
    for (const Case& c : {Case{3, 3, 3}, Case{0, 16, 16}, Case{20, 16, 16}, Case{16, 16, 16}, Case{1, 1, 1}}) {
        Harness h;
        BmpFixture f;
        f.bitCount = 4;
        f.width = 2;
        f.height = 1;
        f.colorsUsed = c.colorsUsed;
        f.palette = grayPalette(c.tableEntries);
        f.pixels = {1, 2};
        auto bitmap = h.load(f);
        ASSERT_TRUE(bitmap) << c.colorsUsed << h.messages;
        EXPECT_EQ(bitmap->paletteCount(), c.paletteCount);
        // Copied byte for byte, fourth byte included.
        EXPECT_EQ(0, std::memcmp(bitmap->palette(), f.palette.data(), 4 * static_cast<std::size_t>(c.paletteCount)));
        EXPECT_EQ(bitmap->block.size(), 4U);  // one padded row of pixels
    }
}

// ----------------------------------------------------------------- indexed mode

TEST(BmpReader, OneBitImageAtZoomTwo) {
    Harness h;
    BmpFixture f;
    f.bitCount = 1;
    f.width = 3;
    f.height = 2;
    f.palette = {bgr(0, 0, 0), bgr(255, 255, 255)};
    f.pixels = {1, 0, 1,   // top row
                0, 1, 1};  // bottom row
    f.rowPadding = 0xFF;
    LoadOptions options;
    options.zoom = 2;
    auto bitmap = h.load(f, options);
    ASSERT_TRUE(bitmap) << h.messages;
    EXPECT_EQ(bitmap->width(), 6);
    EXPECT_EQ(bitmap->height(), 4);
    EXPECT_EQ(bitmap->bitCount(), 8);
    EXPECT_EQ(bitmap->stride(), 8U);
    const Bytes expected{
        0, 0, 1, 1, 1, 1, 0, 0,  // bottom row, twice
        0, 0, 1, 1, 1, 1, 0, 0,  //
        1, 1, 0, 0, 1, 1, 0, 0,  // top row, twice
        1, 1, 0, 0, 1, 1, 0, 0,
    };
    EXPECT_EQ(Bytes(bitmap->pixels(), bitmap->pixels() + expected.size()), expected);
    EXPECT_EQ(bitmap->block.size(), expected.size());
}

TEST(BmpReader, IndexExtractionAtEachDepth) {
    struct Case {
        std::uint16_t bits;
        int width;
        std::uint32_t zoom;
    };
    for (const Case& c : {Case{1, 13, 1}, Case{1, 9, 3}, Case{4, 5, 1}, Case{4, 7, 2}, Case{8, 5, 1}, Case{8, 3, 3}}) {
        Harness h;
        BmpFixture f;
        f.bitCount = c.bits;
        f.width = c.width;
        f.height = 3;
        f.palette = grayPalette(1 << c.bits);
        for (int i = 0; i < c.width * 3; ++i) {
            f.pixels.push_back(static_cast<std::uint32_t>((i * 7 + 3) % (1 << c.bits)));
        }
        LoadOptions options;
        options.zoom = c.zoom;
        auto bitmap = h.load(f, options);
        ASSERT_TRUE(bitmap) << h.messages;
        const int zoom = static_cast<int>(c.zoom);
        ASSERT_EQ(bitmap->width(), c.width * zoom);
        ASSERT_EQ(bitmap->height(), 3 * zoom);
        const std::uint32_t stride = (static_cast<std::uint32_t>(c.width * zoom) + 3) & ~3U;
        ASSERT_EQ(bitmap->stride(), stride);
        for (int y = 0; y < 3 * zoom; ++y) {
            const std::uint8_t* row = rowFromTop(*bitmap, y);
            for (int x = 0; x < c.width * zoom; ++x) {
                EXPECT_EQ(row[x], f.pixels[static_cast<std::size_t>((y / zoom) * c.width + x / zoom)])
                    << c.bits << " bits, x " << x << " y " << y;
            }
            for (std::uint32_t pad = static_cast<std::uint32_t>(c.width * zoom); pad < stride; ++pad) {
                EXPECT_EQ(row[pad], 0) << "padding, " << c.bits << " bits";
            }
        }
    }
}

TEST(BmpReader, TopDownFileEqualsItsBottomUpTwin) {
    struct Case {
        std::uint16_t bits;
        std::uint32_t zoom;
        bool halftone;
        std::int32_t depth;
    };
    for (const Case& c : {Case{8, 1, false, 8}, Case{4, 2, false, 8}, Case{1, 1, false, 8}, Case{24, 1, true, 8},
                          Case{24, 2, false, 16}, Case{8, 1, true, 8}, Case{24, 1, false, 32}}) {
        BmpFixture f;
        f.bitCount = c.bits;
        f.width = 5;
        f.height = 4;
        if (c.bits == 24) {
            f.pixels = sampleColors(20);
        } else {
            f.palette = grayPalette(1 << c.bits);
            for (int i = 0; i < 20; ++i) {
                f.pixels.push_back(static_cast<std::uint32_t>(i % (1 << c.bits)));
            }
        }
        LoadOptions options;
        options.zoom = c.zoom;
        options.halftone = c.halftone;
        options.depth = c.depth;
        options.geometry.cellWidth = 3;
        options.geometry.cellHeight = 3;
        Harness bottomUp;
        auto expected = bottomUp.load(f, options);
        BmpFixture twin = f;
        twin.height = -4;
        Harness topDown;
        auto got = topDown.load(twin, options);
        ASSERT_TRUE(expected && got) << bottomUp.messages << topDown.messages;
        EXPECT_EQ(got->height(), 4 * static_cast<int>(c.zoom));
        EXPECT_EQ(got->block, expected->block) << c.bits << " bits";
    }
}

// ----------------------------------------------------------------- opening

TEST(BmpReader, RetriesUnderTheSettingsDirectory) {
    Harness h;
    BmpFixture f;
    f.colorsUsed = 2;
    f.palette = grayPalette(2);
    test::writeBmp(h.dir / "sprite.bmp", f);
    h.run.inputs.setSettingsPrefix(h.dir.path().string() + "/");
    LoadOptions options;
    auto bitmap = h.loadPath("sprite.bmp", options);
    ASSERT_TRUE(bitmap) << h.messages;
    EXPECT_EQ(h.run.inputs.lastTried(), h.dir.path().string() + "/sprite.bmp");

    // As written first: a path that opens directly keeps its own spelling.
    const std::string direct = (h.dir / "sprite.bmp").string();
    ASSERT_TRUE(h.loadPath(direct, options));
    EXPECT_EQ(h.run.inputs.lastTried(), direct);
    EXPECT_EQ(h.messages, "");
}

TEST(BmpReader, FilesThatDoNotOpen) {
    Harness h;
    BmpFixture f;
    f.colorsUsed = 2;
    f.palette = grayPalette(2);
    test::writeBmp(h.dir / "sprite.bmp", f);
    LoadOptions options;
    EXPECT_FALSE(h.loadPath("missing.bmp", options));
    EXPECT_EQ(h.messages, abortLine("could not open"));

    // The joined path would be longer than the path buffer holds.
    h.messages.clear();
    h.run.inputs.setSettingsPrefix(h.dir.path().string() + "/" + std::string(250, 'd') + "/../");
    EXPECT_FALSE(h.loadPath("sprite.bmp", options));
    EXPECT_EQ(h.messages, abortLine("could not open"));

    // A path longer than 255 bytes is not tried at all.
    h.messages.clear();
    h.run.inputs.setSettingsPrefix("");
    std::string longPath = h.dir.path().string() + "/";
    while (longPath.size() < 250) {
        longPath += "./";
    }
    longPath += "sprite.bmp";
    ASSERT_GT(longPath.size(), 255U);
    EXPECT_FALSE(h.loadPath(longPath, options));
    EXPECT_EQ(h.messages, abortLine("could not open"));
}

// ----------------------------------------------------------------- failures of size

TEST(BmpReader, ShortFilesAndImpossibleSizes) {
    struct Case {
        const char* what;
        BmpFixture fixture;
        LoadOptions options;
        const char* message;
    };
    std::vector<Case> cases;
    auto base = [] {
        BmpFixture f;
        f.width = 8;
        f.height = 8;
        f.palette = grayPalette(256);
        return f;
    };
    {
        BmpFixture f = base();
        f.truncateTo = 54 + 1024 + 60;  // pixel rows cut short
        cases.push_back({"short pixel rows", f, {}, "Unexpect end of file."});
        cases.push_back({"short pixel rows, converting", f, converting(8), "Unexpect end of file."});
        LoadOptions zoomed;
        zoomed.zoom = 2;
        cases.push_back({"short pixel rows, zoomed", f, zoomed, "Unexpect end of file."});
    }
    {
        BmpFixture f = base();
        f.truncateTo = 54 + 1000;  // color table cut short
        cases.push_back({"short color table", f, {}, "Unexpect end of file."});
        cases.push_back({"short color table, converting", f, converting(8), "Unexpect end of file."});
    }
    {
        BmpFixture f = base();
        f.dataOffset = 54 + 1024 + 10;  // pixel data offset past what the file holds
        f.truncateTo = 54 + 1024 + 64;
        cases.push_back({"bad data offset", f, {}, "Unexpect end of file."});
    }
    {
        BmpFixture f = base();
        f.width = 100000;
        f.height = 100000;
        f.truncateTo = 100;
        f.palette.clear();
        cases.push_back({"100000 x 100000", f, {}, "Unexpect end of file."});
        f.bitCount = 24;
        cases.push_back({"100000 x 100000 true color", f, converting(32), "Unexpect end of file."});
        f.height = -100000;
        cases.push_back({"100000 x -100000", f, converting(8), "Unexpect end of file."});
        f.height = std::numeric_limits<std::int32_t>::min();
        f.width = std::numeric_limits<std::int32_t>::max();
        cases.push_back({"largest sizes", f, converting(8), "Unexpect end of file."});
    }
    {
        BmpFixture f = base();
        f.width = 2;
        f.height = 1;
        LoadOptions options;
        options.zoom = 1U << 31;  // the zoomed width no longer fits the header
        cases.push_back({"zoom beyond the header's range", f, options, "Out of memory."});
    }
    for (Case& c : cases) {
        Harness h;
        EXPECT_FALSE(h.load(c.fixture, c.options)) << c.what;
        EXPECT_EQ(h.messages, abortLine(c.message)) << c.what;
    }
}

// ----------------------------------------------------------------- converting mode

TEST(BmpReader, ConvertingModeCarriesTheHalftonePalette) {
    for (std::int32_t depth : {8, 16, 24, 32}) {
        for (std::uint16_t bits : {std::uint16_t{4}, std::uint16_t{24}}) {
            Harness h;
            BmpFixture f = trueColor(3, 2, sampleColors(6));
            f.imageSizeField = 0x1234;  // a field the reader does not use
            if (bits == 4) {
                f.bitCount = 4;
                f.palette = grayPalette(16);
                f.pixels = {1, 2, 3, 4, 5, 6};
            }
            LoadOptions options;
            options.halftone = depth == 8;
            options.depth = depth;
            options.zoom = 3;
            auto bitmap = h.load(f, options);
            ASSERT_TRUE(bitmap) << h.messages;
            EXPECT_EQ(bitmap->paletteCount(), 256);
            EXPECT_EQ(bitmap->bitCount(), depth);
            EXPECT_EQ(bitmap->width(), 9);
            EXPECT_EQ(bitmap->height(), 6);
            EXPECT_EQ(0, std::memcmp(bitmap->palette(), halftonePalette.data(), 1024));
            const std::uint32_t stride = (static_cast<std::uint32_t>(depth / 8 * 9) + 3) & ~3U;
            EXPECT_EQ(bitmap->stride(), stride);
            EXPECT_EQ(bitmap->block.size(), 6U * stride);
        }
    }
}

TEST(BmpReader, TrueColorDitheredAtEachPixelsPhase) {
    struct Case {
        const char* what;
        std::int32_t depth;
        std::uint32_t zoom;
        CellGeometry geometry;
        int horizontalPeriod;
        int verticalPeriod;
    };
    const int width = 11;
    const int height = 10;
    const Case cases[] = {
        {"whole image", 8, 1, {}, width, height},
        {"cells with gaps", 8, 1, {.cellWidth = 5, .cellHeight = 3, .gapX = 2, .gapY = 1}, 7, 4},
        {"cells with gaps at 16 bits", 16, 1, {.cellWidth = 4, .cellHeight = 3, .gapX = 1, .gapY = 2}, 5, 5},
        {"divisions ignore the gap", 8, 1, {.divisionsX = 2, .divisionsY = 3, .gapX = 3, .gapY = 3}, 5, 3},
        {"zoom 2, each copy its own phase", 8, 2, {}, 2 * width, 2 * height},
        {"zoom 2 at 16 bits", 16, 2, {.cellWidth = 6, .cellHeight = 6}, 6, 6},
        {"zoom 3 with cells", 8, 3, {.cellWidth = 10, .cellHeight = 9, .gapX = 1}, 11, 9},
        {"period 0", 8, 1, {.divisionsX = 20, .divisionsY = 30}, 0, 0},
    };
    const std::vector<std::uint32_t> colors = sampleColors(width * height);
    for (const Case& c : cases) {
        Harness h;
        LoadOptions options;
        options.halftone = c.depth == 8;
        options.depth = c.depth;
        options.zoom = c.zoom;
        options.geometry = c.geometry;
        auto bitmap = h.load(trueColor(width, height, colors), options);
        ASSERT_TRUE(bitmap) << h.messages;
        Expectation e;
        e.colors = colors;
        e.width = width;
        e.zoom = static_cast<int>(c.zoom);
        e.horizontalPeriod = c.horizontalPeriod;
        e.verticalPeriod = c.verticalPeriod;
        e.depth = c.depth;
        SCOPED_TRACE(c.what);
        expectConverted(*bitmap, e);
    }
}

TEST(BmpReader, IndexedFileDitheredAtEachPixelsPhase) {
    BmpFixture f;
    f.bitCount = 4;
    f.width = 7;
    f.height = 5;
    const std::vector<std::uint32_t> paletteColors = sampleColors(16);
    for (std::uint32_t c : paletteColors) {
        f.palette.push_back(
            bgr(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)));
    }
    std::vector<std::uint32_t> colors;
    for (int i = 0; i < 35; ++i) {
        f.pixels.push_back(static_cast<std::uint32_t>((i * 5) % 16));
        colors.push_back(paletteColors[f.pixels.back()]);
    }
    for (std::int32_t depth : {8, 16}) {
        for (std::uint32_t zoom : {1U, 2U}) {
            for (bool keyed : {false, true}) {
                Harness h;
                LoadOptions options = converting(depth);
                options.zoom = zoom;
                options.geometry.cellWidth = 3;
                options.geometry.gapX = 2;
                options.geometry.cellHeight = 6;
                options.key.byColor = keyed;
                const std::uint32_t keyColor = paletteColors[5];
                options.key.color = {static_cast<std::uint8_t>(keyColor), static_cast<std::uint8_t>(keyColor >> 8),
                                     static_cast<std::uint8_t>(keyColor >> 16), 0};
                auto bitmap = h.load(f, options);
                ASSERT_TRUE(bitmap) << h.messages;
                Expectation e;
                e.colors = colors;
                e.width = 7;
                e.zoom = static_cast<int>(zoom);
                e.horizontalPeriod = 5;
                e.verticalPeriod = 6;
                e.depth = depth;
                if (keyed) {
                    e.transparent = keyColor;
                }
                SCOPED_TRACE(std::to_string(depth) + " bits, zoom " + std::to_string(zoom));
                expectConverted(*bitmap, e);
                const std::int32_t written = depth == 16 && keyed ? packed16(keyColor) : keyed ? -1 : 245;
                EXPECT_EQ(options.key.index, written);
            }
        }
    }
}

TEST(BmpReader, IdenticalCellsGetIdenticalPixels) {
    // Two 3 x 2 cells with a gap of 1, both holding the same gray: the dither restarts
    // at each cell's corner.
    const std::uint32_t g = 0x808080;
    const std::uint32_t k = 0x000000;
    BmpFixture f = trueColor(7, 2,
                             {g, g, g, k, g, g, g,  //
                              g, g, g, k, g, g, g});
    Harness h;
    LoadOptions options;
    options.halftone = true;
    options.geometry.cellWidth = 3;
    options.geometry.cellHeight = 2;
    options.geometry.gapX = 1;
    auto bitmap = h.load(f, options);
    ASSERT_TRUE(bitmap);
    const Bytes top(rowFromTop(*bitmap, 0), rowFromTop(*bitmap, 0) + 7);
    const Bytes second(rowFromTop(*bitmap, 1), rowFromTop(*bitmap, 1) + 7);
    EXPECT_EQ(top, (Bytes{146, 146, 146, 0, 146, 146, 146}));
    EXPECT_EQ(second, (Bytes{109, 146, 109, 0, 109, 146, 109}));
}

TEST(BmpReader, TrueColorHeaderMaySkipPastTheEnd) {
    // The header size reaches beyond the file; a true-color file reads no table, and
    // its pixels lie at the data offset.
    BmpFixture f = trueColor(2, 1, {0x010203, 0x040506});
    f.dataOffset = 54;
    Bytes bytes = test::makeBmp(f);
    bytes[14] = 0x00;
    bytes[15] = 0x00;
    bytes[16] = 0x01;  // header size 65536
    Harness h;
    test::writeBytes(h.dir / "skip.bmp", bytes);
    LoadOptions options = converting(24);
    options.halftone = false;
    auto bitmap = h.loadPath((h.dir / "skip.bmp").string(), options);
    ASSERT_TRUE(bitmap) << h.messages;
    EXPECT_EQ(Bytes(bitmap->pixels(), bitmap->pixels() + 8), (Bytes{3, 2, 1, 6, 5, 4, 0, 0}));

    // An indexed file with the same header size has its table beyond the end.
    BmpFixture g;
    g.palette = grayPalette(256);
    Bytes indexed = test::makeBmp(g);
    indexed[16] = 0x01;
    test::writeBytes(h.dir / "skip8.bmp", indexed);
    options.depth = 8;
    EXPECT_FALSE(h.loadPath((h.dir / "skip8.bmp").string(), options));
    EXPECT_EQ(h.messages, abortLine("Unexpect end of file."));
}

TEST(BmpReader, DirectColorPixels) {
    const std::vector<std::uint32_t> colors{0x102030, 0xFFFFFF, 0x000001, 0xABCDEF, 0x7F8081, 0x010203};
    for (std::int32_t depth : {24, 32}) {
        Harness h;
        LoadOptions options;
        options.depth = depth;
        options.zoom = 2;
        auto bitmap = h.load(trueColor(3, 2, colors), options);
        ASSERT_TRUE(bitmap) << h.messages;
        const int bytes = depth / 8;
        for (int y = 0; y < 4; ++y) {
            const std::uint8_t* row = rowFromTop(*bitmap, y);
            Bytes expected;
            for (int x = 0; x < 6; ++x) {
                const std::uint32_t c = colors[static_cast<std::size_t>((y / 2) * 3 + x / 2)];
                expected.push_back(static_cast<std::uint8_t>(c));
                expected.push_back(static_cast<std::uint8_t>(c >> 8));
                expected.push_back(static_cast<std::uint8_t>(c >> 16));
                if (depth == 32) {
                    expected.push_back(0);
                }
            }
            while (expected.size() % 4 != 0) {
                expected.push_back(0);  // padding
            }
            EXPECT_EQ(Bytes(row, row + bitmap->stride()), expected) << depth << " y " << y;
            EXPECT_EQ(bitmap->stride(), static_cast<std::uint32_t>((6 * bytes + 3) & ~3));
        }
    }
}

TEST(BmpReader, KeyByColorOnTrueColor) {
    const std::uint32_t keyColor = 0x336699;
    struct Case {
        std::int32_t depth;
        bool present;
        std::int32_t index;  // the key's index after loading
    };
    const Case cases[] = {
        {8, true, -1},        {8, false, -1},       {16, true, (0x33 >> 3) << 10 | (0x66 >> 3) << 5 | (0x99 >> 3)},
        {16, false, -1},      {24, true, 0x336699}, {24, false, -1},
        {32, true, 0x336699}, {32, false, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> colors = sampleColors(12);
        if (c.present) {
            colors[1] = keyColor;
            colors[10] = keyColor;
        }
        Harness h;
        LoadOptions options;
        options.halftone = true;
        options.depth = c.depth;
        options.zoom = 2;
        options.key.byColor = true;
        options.key.color = {0x99, 0x66, 0x33, 0};
        options.key.index = 77;
        auto bitmap = h.load(trueColor(4, 3, colors), options);
        ASSERT_TRUE(bitmap) << h.messages;
        EXPECT_EQ(options.key.index, c.index) << c.depth << (c.present ? " present" : " absent");
        if (c.depth <= 16) {
            Expectation e;
            e.colors = colors;
            e.width = 4;
            e.zoom = 2;
            e.horizontalPeriod = 8;
            e.verticalPeriod = 6;
            e.depth = c.depth;
            e.transparent = keyColor;
            expectConverted(*bitmap, e);
        }
    }
}

TEST(BmpReader, KeyOnIndexedFileInConvertingMode) {
    BmpFixture f;
    f.bitCount = 8;
    f.width = 4;
    f.height = 2;
    f.colorsUsed = 4;
    f.palette = {bgr(10, 20, 30), bgr(200, 100, 50), bgr(0, 0, 0), bgr(200, 100, 50)};
    f.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
    auto colorOf = [&](std::uint32_t index) {
        const auto& e = f.palette[index];
        return static_cast<std::uint32_t>(e[2] << 16 | e[1] << 8 | e[0]);
    };
    std::vector<std::uint32_t> colors;
    for (std::uint32_t p : f.pixels) {
        colors.push_back(colorOf(p));
    }
    auto expectedFor = [&](std::int32_t depth, std::optional<std::uint32_t> transparentIndex) {
        // Pixel by pixel: the keyed index is 9, the rest dithered from its color.
        std::vector<int> values;
        Expectation e;
        e.colors = colors;
        e.width = 4;
        e.horizontalPeriod = 4;
        e.verticalPeriod = 2;
        e.depth = depth;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool keyed = transparentIndex == f.pixels[static_cast<std::size_t>(y * 4 + x)];
                values.push_back(keyed ? 9 : e.at(x, y));
            }
        }
        return values;
    };
    auto valuesOf = [](DecodedImage& bitmap, int bytes) {
        std::vector<int> values;
        for (int y = 0; y < 2; ++y) {
            const std::uint8_t* row = rowFromTop(bitmap, y);
            for (int x = 0; x < 4; ++x) {
                values.push_back(bytes == 1 ? row[x] : row[2 * x] | row[2 * x + 1] << 8);
            }
        }
        return values;
    };
    {
        // By index at depth 8: index 3 is keyed, index 1 of the same color is not.
        Harness h;
        LoadOptions options;
        options.halftone = true;
        options.key.index = 3;
        auto bitmap = h.load(f, options);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(valuesOf(*bitmap, 1), expectedFor(8, 3));
        EXPECT_EQ(options.key.index, 3);
    }
    {
        // By index at depth 16: nothing is keyed, the index stays.
        Harness h;
        LoadOptions options;
        options.depth = 16;
        options.key.index = 3;
        auto bitmap = h.load(f, options);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(valuesOf(*bitmap, 2), expectedFor(16, std::nullopt));
        EXPECT_EQ(options.key.index, 3);
    }
    {
        // By color at depth 8: both indices of the key's color become 9.
        Harness h;
        LoadOptions options;
        options.halftone = true;
        options.key.byColor = true;
        options.key.color = {50, 100, 200, 0};
        options.key.index = 2;
        auto bitmap = h.load(f, options);
        ASSERT_TRUE(bitmap);
        std::vector<int> expected = expectedFor(8, std::nullopt);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (f.pixels[i] == 1 || f.pixels[i] == 3) {
                expected[i] = 9;
            }
        }
        EXPECT_EQ(valuesOf(*bitmap, 1), expected);
        EXPECT_EQ(options.key.index, -1);
    }
    for (bool used : {true, false}) {
        // By color at depth 16: the packed color is written back only when a pixel has it.
        Harness h;
        LoadOptions options = converting(16);
        options.key.byColor = true;
        options.key.color = {30, 20, 10, 0};  // entry 0
        BmpFixture g = f;
        if (!used) {
            std::replace(g.pixels.begin(), g.pixels.end(), 0U, 2U);
        }
        ASSERT_TRUE(h.load(g, options));
        EXPECT_EQ(options.key.index, used ? packed16(0x0A141E) : -1);
    }
    {
        // Indexed mode leaves every pixel and the key alone.
        Harness h;
        LoadOptions options;
        options.key.index = 3;
        auto bitmap = h.load(f, options);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(valuesOf(*bitmap, 1), (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0}));
        EXPECT_EQ(options.key.index, 3);
    }
}

TEST(BmpReader, SourcePaletteKeepsAnEarlierFilesColors) {
    Harness h;
    LoadOptions options;
    options.depth = 24;

    // A fresh run: entries no file filled read as black.
    BmpFixture small;
    small.bitCount = 8;
    small.width = 3;
    small.height = 1;
    small.colorsUsed = 2;
    small.palette = {bgr(1, 2, 3), bgr(4, 5, 6)};
    small.pixels = {0, 1, 3};
    auto first = h.load(small, options, "small.bmp");
    ASSERT_TRUE(first);
    EXPECT_EQ(Bytes(first->pixels(), first->pixels() + 9), (Bytes{3, 2, 1, 6, 5, 4, 0, 0, 0}));

    // A file with four colors fills entries 0..3.
    BmpFixture wide = small;
    wide.colorsUsed = 4;
    wide.palette = {bgr(10, 11, 12), bgr(20, 21, 22), bgr(30, 31, 32), bgr(40, 41, 42)};
    ASSERT_TRUE(h.load(wide, options, "wide.bmp"));

    // The two-color file again: index 3 now reads the earlier file's entry 3.
    auto again = h.load(small, options, "small.bmp");
    ASSERT_TRUE(again);
    EXPECT_EQ(Bytes(again->pixels(), again->pixels() + 9), (Bytes{3, 2, 1, 6, 5, 4, 42, 41, 40}));
    EXPECT_EQ(h.messages, "");
}

}  // namespace
}  // namespace zem
