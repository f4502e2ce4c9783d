// The shared fill behind every pixel-row format, fed BMP fixture files: indexed rows
// unpacked and enlarged, converted rows dithered at each pixel's phase or written as
// direct color, the transparent key marked and the key the cutter takes. Expected
// dither results come from the reference dithers in support/dither_reference,
// independently of the fill's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "palette/halftone_palette.hpp"
#include "readers/image_fill.hpp"
#include "support/fill_harness.hpp"

namespace zem {
namespace {

using test::abortLine;
using test::bgr;
using test::BmpFixture;
using test::Bytes;
using test::converting;
using test::Expectation;
using test::expectConverted;
using test::grayPalette;
using test::Harness;
using test::LoadOptions;
using test::packed16;
using test::reference16;
using test::referenceHalftone;
using test::rowFromTop;
using test::sampleColors;
using test::sjisText;
using test::trueColor;

TEST(Fill, OneBitImageAtZoomTwo) {
    Harness h;
    BmpFixture f;
    f.bitCount = 1;
    // Entry 0 is black and entry 1 white, but the expected bytes below are the indices 0 and 1: an
    // indexed file is unpacked here, not converted to colors.
    f.width = 3;
    f.height = 2;
    f.palette = {bgr(0, 0, 0), bgr(255, 255, 255)};
    f.pixels = {1, 0, 1,   // top row
                0, 1, 1};  // bottom row
    // Fills the unused bits and bytes of each source row with ones. Were they read as pixels or
    // copied, ones would appear where the expected rows have zero padding.
    f.rowPadding = 0xFF;
    LoadOptions options;
    options.zoom = 2;
    auto bitmap = h.load(f, options);
    ASSERT_TRUE(bitmap) << h.messages;
    EXPECT_EQ(static_cast<int>(bitmap->width), 6);
    EXPECT_EQ(static_cast<int>(bitmap->height), 4);
    EXPECT_EQ(bitmap->bitsPerPixel, 8);
    // Six enlarged pixels of one byte each, rounded up to a multiple of four.
    EXPECT_EQ(static_cast<std::uint32_t>(bitmap->rowBytes), 8U);
    // Rows are stored bottom row first, and enlarging repeats whole rows as well as pixels: the
    // source row 0 1 1 becomes 0 0 1 1 1 1 and appears twice.
    const Bytes expected{
        0, 0, 1, 1, 1, 1, 0, 0,  // bottom row, twice
        0, 0, 1, 1, 1, 1, 0, 0,  //
        1, 1, 0, 0, 1, 1, 0, 0,  // top row, twice
        1, 1, 0, 0, 1, 1, 0, 0,
    };
    EXPECT_EQ(Bytes(bitmap->block.data(), bitmap->block.data() + expected.size()), expected);
    EXPECT_EQ(bitmap->block.size(), expected.size());
}

TEST(Fill, IndexExtractionAtEachDepth) {
    struct Case {
        std::uint16_t bits;
        int width;
        std::uint32_t zoom;
    };
    // Several widths end inside a source byte: 13 and 9 pixels at 1 bit, 5 and 7 at 4 bits. The
    // last byte of such a row must be used only in part.
    for (const Case& c : {Case{1, 13, 1}, Case{1, 9, 3}, Case{4, 5, 1}, Case{4, 7, 2}, Case{8, 5, 1}, Case{8, 3, 3}}) {
        Harness h;
        BmpFixture f;
        f.bitCount = c.bits;
        f.width = c.width;
        f.height = 3;
        f.palette = grayPalette(1 << c.bits);
        for (int i = 0; i < c.width * 3; ++i) {
            // The step 7 has no factor in common with a power of two, so neighboring pixels differ
            // at each depth. At 4 bits the indices begin 3, 10, 1, 8; at 1 bit they alternate 1,
            // 0.
            f.pixels.push_back(static_cast<std::uint32_t>((i * 7 + 3) % (1 << c.bits)));
        }
        LoadOptions options;
        options.zoom = c.zoom;
        auto bitmap = h.load(f, options);
        ASSERT_TRUE(bitmap) << h.messages;
        const int zoom = static_cast<int>(c.zoom);
        ASSERT_EQ(static_cast<int>(bitmap->width), c.width * zoom);
        ASSERT_EQ(static_cast<int>(bitmap->height), 3 * zoom);
        // One byte per pixel rounded up to a multiple of four: 13 pixels take 16 bytes, and 9
        // pixels at zoom 3 take 28 for their 27.
        const std::uint32_t stride = (static_cast<std::uint32_t>(c.width * zoom) + 3) & ~3U;
        ASSERT_EQ(static_cast<std::uint32_t>(bitmap->rowBytes), stride);
        for (int y = 0; y < 3 * zoom; ++y) {
            const std::uint8_t* row = rowFromTop(*bitmap, y);
            for (int x = 0; x < c.width * zoom; ++x) {
                // The integer divisions lead from an output pixel back to its source pixel: at
                // zoom 3, x 3 to 5 all come from source column 1.
                EXPECT_EQ(row[x], f.pixels[static_cast<std::size_t>((y / zoom) * c.width + x / zoom)])
                    << c.bits << " bits, x " << x << " y " << y;
            }
            // The padding of the output must be zero, so that the same picture gives the same
            // bytes each time.
            for (std::uint32_t pad = static_cast<std::uint32_t>(c.width * zoom); pad < stride; ++pad) {
                EXPECT_EQ(row[pad], 0) << "padding, " << c.bits << " bits";
            }
        }
    }
}

TEST(Fill, TopDownFileEqualsItsBottomUpTwin) {
    struct Case {
        std::uint16_t bits;
        std::uint32_t zoom;
        bool halftone;
        std::int32_t depth;
    };
    // The mix covers plain indexed rows, dithering to 8 and 16 bits, an indexed file being
    // converted and direct color, with and without zoom.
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
        // The picture is 5 x 4, so cells of 3 x 3 make the dither restart inside it. A phase
        // counted from the file's first row instead of the picture's top would differ between the
        // twins, since 4 is no multiple of 3.
        options.geometry.cellWidth = 3;
        options.geometry.cellHeight = 3;
        LoadOptions twinOptions = options;  // each load leaves its image's key in its options
        Harness bottomUp;
        auto expected = bottomUp.load(f, options);
        BmpFixture twin = f;
        // In a BMP header a negative height means that the rows are stored from top to bottom. The
        // loaded image must report the positive height again.
        twin.height = -4;
        Harness topDown;
        auto got = topDown.load(twin, twinOptions);
        ASSERT_TRUE(expected && got) << bottomUp.messages << topDown.messages;
        EXPECT_EQ(static_cast<int>(got->height), 4 * static_cast<int>(c.zoom));
        // The whole blocks are compared, padding included, so a top-down file has to end up in the
        // same bottom-up order.
        EXPECT_EQ(got->block, expected->block) << c.bits << " bits";
    }
}

TEST(Fill, ConvertingModeCarriesTheHalftonePalette) {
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
            // At depth 8 the halftone flag is what turns conversion on. The greater depths convert
            // without it, which this loop relies on for 16, 24 and 32 bits.
            options.halftone = depth == 8;
            options.depth = depth;
            options.zoom = 3;
            auto bitmap = h.load(f, options);
            ASSERT_TRUE(bitmap) << h.messages;
            EXPECT_EQ(static_cast<int>(bitmap->colorCount), 256);
            EXPECT_EQ(bitmap->bitsPerPixel, depth);
            EXPECT_EQ(static_cast<int>(bitmap->width), 9);
            EXPECT_EQ(static_cast<int>(bitmap->height), 6);
            // 256 entries of four bytes. The palette is the same for both source files and for all
            // four depths, even though pixels above 8 bits do not index it.
            EXPECT_EQ(0, std::memcmp(bitmap->colors.data(), halftonePalette.data(), 1024));
            // Nine pixels a row: 9 bytes become 12 at 8 bits, 18 become 20 at 16, 27 become 28 at
            // 24, and 36 stay as they are at 32.
            const std::uint32_t stride = (static_cast<std::uint32_t>(depth / 8 * 9) + 3) & ~3U;
            EXPECT_EQ(static_cast<std::uint32_t>(bitmap->rowBytes), stride);
            EXPECT_EQ(bitmap->block.size(), 6U * stride);
        }
    }
}

TEST(Fill, TrueColorDitheredAtEachPixelsPhase) {
    struct Case {
        const char* what;
        std::int32_t depth;
        std::uint32_t zoom;
        CellGeometry geometry;
        // The periods are counted in output pixels, after the zoom. They are written out by hand
        // in each case and not computed from the geometry, so that they check the fill's own
        // calculation.
        int horizontalPeriod;
        int verticalPeriod;
    };
    const int width = 11;
    const int height = 10;
    // A cell's period is its size plus the gap: 5 + 2 = 7 across and 3 + 1 = 4 down. Divisions
    // round down and leave the gap out: 11 / 2 = 5 and 10 / 3 = 3. More divisions than pixels give
    // 0, as 11 / 20 does. Without any geometry the period is the whole enlarged image, 22 x 20 at
    // zoom 2.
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

TEST(Fill, IndexedFileDitheredAtEachPixelsPhase) {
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
        // 5 and 16 have no common factor, so the 35 pixels run through all sixteen indices. The
        // key's index 5 occurs three times, at pixels 1, 17 and 33.
        f.pixels.push_back(static_cast<std::uint32_t>((i * 5) % 16));
        colors.push_back(paletteColors[f.pixels.back()]);
    }
    for (std::int32_t depth : {8, 16}) {
        for (std::uint32_t zoom : {1U, 2U}) {
            for (bool keyed : {false, true}) {
                Harness h;
                LoadOptions options = converting(depth);
                options.zoom = zoom;
                // Across, the period is 3 + 2 = 5. Down it is 6, more than the 5 rows at zoom 1,
                // so the phase restarts vertically only at zoom 2, where the image has 10 rows.
                options.geometry.cellWidth = 3;
                options.geometry.gapX = 2;
                options.geometry.cellHeight = 6;
                options.key.byColor = keyed;
                const std::uint32_t keyColor = paletteColors[5];
                // The key color is stored blue, green, red and a zero byte, the reverse of how the
                // 0xRRGGBB constants read.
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
                // The cutter's key: the marker at 8 bits, the packed key color at 16.
                const std::int32_t written = depth == 8 ? 9 : keyed ? packed16(keyColor) : 245;
                EXPECT_EQ(options.key.index, written);
            }
        }
    }
}

TEST(Fill, IdenticalCellsGetIdenticalPixels) {
    // Two 3 x 2 cells with a gap of 1, both holding the same gray: the dither restarts
    // at each cell's corner.
    const std::uint32_t g = 0x808080;
    // Black fills the gap column, so the expected rows show it as 0 between the two cells.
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
    // Bytes 0 to 2 and 4 to 6 must agree in each row. The lower row shows that this is no accident
    // of flat output: it alternates 109, 146, 109 within a cell, and a phase running on across the
    // gap would not start at column 4 as it did at column 0.
    EXPECT_EQ(top, (Bytes{146, 146, 146, 0, 146, 146, 146}));
    EXPECT_EQ(second, (Bytes{109, 146, 109, 0, 109, 146, 109}));
}

TEST(Fill, DirectColorPixels) {
    // Has black's nearest neighbor, full white and colors with three different bytes, so swapped
    // channels or a lost low bit would show.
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
                // Bytes go out blue, green, red: 0x102030 becomes 30 20 10, followed by a zero
                // byte at 32 bits. No dither and no rounding takes part at these depths.
                expected.push_back(static_cast<std::uint8_t>(c));
                expected.push_back(static_cast<std::uint8_t>(c >> 8));
                expected.push_back(static_cast<std::uint8_t>(c >> 16));
                if (depth == 32) {
                    expected.push_back(0);
                }
            }
            // At 24 bits the six pixels fill 18 bytes and two zeros follow; at 32 bits the 24
            // bytes need none.
            while (expected.size() % 4 != 0) {
                expected.push_back(0);  // padding
            }
            EXPECT_EQ(Bytes(row, row + static_cast<std::uint32_t>(bitmap->rowBytes)), expected) << depth << " y " << y;
            EXPECT_EQ(static_cast<std::uint32_t>(bitmap->rowBytes), static_cast<std::uint32_t>((6 * bytes + 3) & ~3));
        }
    }
}

TEST(Fill, KeyByColorOnTrueColor) {
    const std::uint32_t keyColor = 0x336699;
    struct Case {
        std::int32_t depth;
        bool present;
        std::int32_t index;  // the key's index after loading
    };
    // At 8 bits the index becomes 9 whether or not a pixel has the color. At the other depths it
    // becomes the color in that depth's form, or -1 if no pixel has it. At 16 bits 0x336699 keeps
    // five bits a channel, 6, 12 and 19, which pack to 6547.
    const Case cases[] = {
        {8, true, 9},         {8, false, 9},        {16, true, (0x33 >> 3) << 10 | (0x66 >> 3) << 5 | (0x99 >> 3)},
        {16, false, -1},      {24, true, 0x336699}, {24, false, -1},
        {32, true, 0x336699}, {32, false, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> colors = sampleColors(12);
        if (c.present) {
            colors[1] = keyColor;
            // The key sits in the top row at x 1 and in the bottom row at x 2, so finding it does
            // not depend on the first row alone.
            colors[10] = keyColor;
        }
        Harness h;
        LoadOptions options;
        options.halftone = true;
        options.depth = c.depth;
        options.zoom = 2;
        options.key.byColor = true;
        options.key.color = {0x99, 0x66, 0x33, 0};
        // A starting value that no case expects, so an index the load failed to set would be
        // noticed.
        options.key.index = 77;
        auto bitmap = h.load(trueColor(4, 3, colors), options);
        ASSERT_TRUE(bitmap) << h.messages;
        EXPECT_EQ(options.key.index, c.index) << c.depth << (c.present ? " present" : " absent");
        // The load turns a key by color into a key by index. Options used for a second file would
        // therefore go by the index found in the first, which is why other tests make a fresh copy
        // for each load.
        EXPECT_FALSE(options.key.byColor) << c.depth;
        // The reference dither covers 8 and 16 bits only; for direct color the case checks just
        // the key. The period is the whole enlarged image, 8 x 6.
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

TEST(Fill, KeyOnIndexedFileInConvertingMode) {
    BmpFixture f;
    f.bitCount = 8;
    f.width = 4;
    f.height = 2;
    f.colorsUsed = 4;
    // Entries 1 and 3 have the same color on purpose: a key by index must mark one of them, and a
    // key by color must mark both.
    f.palette = {bgr(10, 20, 30), bgr(200, 100, 50), bgr(0, 0, 0), bgr(200, 100, 50)};
    f.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
    // Puts a palette entry, stored blue first, together as 0xRRGGBB: entry 0 becomes 0x0A141E.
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
                // An empty optional equals no index, so passing std::nullopt expects plain
                // dithering everywhere.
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
                // 16-bit pixels are stored low byte first and are put back together here; at 8
                // bits the byte itself is the value.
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
        EXPECT_EQ(options.key.index, 9);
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
        // The color takes precedence over an index that is set as well: pixels of index 2 must
        // still come out dithered and not as 9.
        options.key.index = 2;
        auto bitmap = h.load(f, options);
        ASSERT_TRUE(bitmap);
        // Starts from the fully dithered picture and then overlays the marker, because expectedFor
        // can key only a single index.
        std::vector<int> expected = expectedFor(8, std::nullopt);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (f.pixels[i] == 1 || f.pixels[i] == 3) {
                expected[i] = 9;
            }
        }
        EXPECT_EQ(valuesOf(*bitmap, 1), expected);
        EXPECT_EQ(options.key.index, 9);
        EXPECT_FALSE(options.key.byColor);
    }
    for (bool used : {true, false}) {
        // By color at depth 16: the packed color is written back only when a pixel has it.
        Harness h;
        LoadOptions options = converting(16);
        options.key.byColor = true;
        options.key.color = {30, 20, 10, 0};  // entry 0
        BmpFixture g = f;
        if (!used) {
            // Entry 0 stays in the palette while its pixels are changed to index 2. The key then
            // has to come out as -1: what counts is a pixel of that color, not a palette entry.
            std::replace(g.pixels.begin(), g.pixels.end(), 0U, 2U);
        }
        ASSERT_TRUE(h.load(g, options));
        EXPECT_EQ(options.key.index, used ? packed16(0x0A141E) : -1);
    }
    {
        // Indexed mode leaves every pixel and the key alone.
        Harness h;
        // Neither the halftone flag nor a greater depth is set, so nothing is converted and the
        // result holds the file's own indices.
        LoadOptions options;
        options.key.index = 3;
        auto bitmap = h.load(f, options);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(valuesOf(*bitmap, 1), (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0}));
        EXPECT_EQ(options.key.index, 3);
    }
}

TEST(Fill, SourcePaletteKeepsAnEarlierFilesColors) {
    // One harness serves all three loads, since the source palette that carries over from file to
    // file lives as long as the run. A new harness for each load would make the last check fail.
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
    // Index 3 lies beyond the two colors the file brings, so its color comes from whatever the
    // run's palette holds there.
    small.pixels = {0, 1, 3};
    auto first = h.load(small, options, "small.bmp");
    ASSERT_TRUE(first);
    EXPECT_EQ(Bytes(first->block.data(), first->block.data() + 9), (Bytes{3, 2, 1, 6, 5, 4, 0, 0, 0}));

    // A file with four colors fills entries 0..3.
    BmpFixture wide = small;
    wide.colorsUsed = 4;
    wide.palette = {bgr(10, 11, 12), bgr(20, 21, 22), bgr(30, 31, 32), bgr(40, 41, 42)};
    ASSERT_TRUE(h.load(wide, options, "wide.bmp"));

    // The two-color file again: index 3 now reads the earlier file's entry 3.
    auto again = h.load(small, options, "small.bmp");
    ASSERT_TRUE(again);
    // Entries 0 and 1 are again the small file's own, so loading replaces only as many entries as
    // the file has. The last pixel is entry 3 of wide.bmp, blue first: 42, 41, 40.
    EXPECT_EQ(Bytes(again->block.data(), again->block.data() + 9), (Bytes{3, 2, 1, 6, 5, 4, 42, 41, 40}));
    // An index beyond the file's colors is accepted silently: none of the three loads may print a
    // message.
    EXPECT_EQ(h.messages, "");
}

}  // namespace
}  // namespace zem
