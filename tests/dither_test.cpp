// The dither tables and the halftone palette, checked against constructions made
// here from first principles rather than against copies of the tables.
#include "readers/dither.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <tuple>
#include <vector>

#include "palette/color_registry.hpp"
#include "palette/halftone_palette.hpp"
#include "support/dither_reference.hpp"

namespace zem {
namespace {

using test::bayerMatrix;
using test::halftoneEntryOf;
using test::referenceHalftone;

// A color with int channels, so that products such as 51 * level fit without casts. The ordering
// exists for std::set, which treats two colors as equal when neither is less, and comparing all
// three channels makes that agree with ==.
struct Rgb {
    int red, green, blue;
    bool operator<(const Rgb& o) const { return std::tie(red, green, blue) < std::tie(o.red, o.green, o.blue); }
    bool operator==(const Rgb& o) const = default;
};

// Palette entries are four bytes, stored blue, green, red and a fourth byte, so the channels are
// read back in reverse. The index is not checked and must be 0 to 255.
Rgb halftoneColor(int index) {
    const std::uint8_t* e = halftonePalette.data() + 4 * index;
    return Rgb{e[2], e[1], e[0]};
}

TEST(DitherTables, Threshold8x8IsTheScaledBayerMatrix) {
    const test::BayerMatrix m = bayerMatrix(8);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            // Scales matrix values 0..63 to thresholds 0..50: 51 * 63 / 64 is 50. A channel rises
            // when the threshold is below its remainder, so remainder 0 never rises and remainder
            // 50 rises everywhere except at threshold 50.
            EXPECT_EQ(threshold8x8[r][c], 51 * m[r][c] / 64) << "row " << r << " column " << c;
        }
    }
}

TEST(DitherTables, Threshold4x4IsTheTransposedBayerMatrix) {
    const test::BayerMatrix m = bayerMatrix(4);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Row and column are swapped on purpose: this table is the transpose of the
            // constructed matrix, unlike the 8x8 one.
            EXPECT_EQ(threshold4x4[r][c], m[c][r]) << "row " << r << " column " << c;
        }
    }
    // Halved, as ditherTo16 uses it.
    const int halved[4][4] = {{0, 6, 1, 7}, {4, 2, 5, 3}, {1, 7, 0, 6}, {5, 3, 4, 2}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Halving turns 0..15 into 0..7 with each value twice, which is the range of the three
            // low bits it is compared with.
            EXPECT_EQ(threshold4x4[r][c] >> 1, halved[r][c]);
        }
    }
}

TEST(DitherTables, CubeTableNamesTheExactCubeColorOrItsSubstitute) {
    int exact = 0;
    for (int b = 0; b < 6; ++b) {
        for (int g = 0; g < 6; ++g) {
            for (int r = 0; r < 6; ++r) {
                // Red moves the index by 1, green by 6 and blue by 36. Red 51 with green 255 and
                // blue 0 is levels 1, 5, 0 and so index 31.
                const int entry = cubeToPalette[static_cast<std::size_t>(36 * b + 6 * g + r)];
                EXPECT_EQ(entry, halftoneEntryOf(51 * r, 51 * g, 51 * b)) << r << g << b;
                // Counts the cells whose palette color is exactly the cube color; the 216 cells
                // less the four substitutes give 212.
                exact += halftoneColor(entry) == Rgb{51 * r, 51 * g, 51 * b} ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(exact, 212);
    // The four substitutes.
    EXPECT_EQ(cubeToPalette[6 * 5 + 1], 250);   // (51, 255, 0)
    EXPECT_EQ(cubeToPalette[36 + 6 * 5], 250);  // (0, 255, 51)
    EXPECT_EQ(cubeToPalette[36 * 5 + 1], 252);  // (51, 0, 255)
    EXPECT_EQ(cubeToPalette[36 * 5 + 6], 252);  // (0, 51, 255)

    const std::set<int> distinct(cubeToPalette.begin(), cubeToPalette.end());
    // The substitutes add no entries of their own: 250 and 252 are also the exact entries of other
    // cells, so 216 cells name 212 entries.
    EXPECT_EQ(distinct.size(), 212U);
    for (int entry : distinct) {
        EXPECT_FALSE(entry >= 1 && entry <= 28) << entry;
        EXPECT_FALSE(entry >= 233 && entry <= 248) << entry;
        EXPECT_NE(entry, 9);
    }
}

TEST(DitherTables, LevelAndRemainderTables) {
    for (int v = 0; v < 256; ++v) {
        // Cube levels are 51 apart, so 128 splits into level 2 and remainder 26, and 255 into
        // level 5 and remainder 0.
        EXPECT_EQ(channelLevel[v], v / 51);
        EXPECT_EQ(channelRemainder[v], v % 51);
    }
    for (int level = 0; level < 6; ++level) {
        // The weights hold the index steps already multiplied, so a cube index is a sum of table
        // values.
        EXPECT_EQ(blueCubeWeight[level], 36 * level);
        EXPECT_EQ(greenCubeWeight[level], 6 * level);
    }
}

TEST(DitherToHalftone, EdgeColorsAtEveryPhase) {
    struct Case {
        Rgb color;
        const char* what;
    };
    // White and black sit on the ends of the cube, the "missing" colors are cube colors without a
    // palette entry, and 50, 101, 152 has the largest remainder, 50, in all three channels.
    const Case cases[] = {
        {{255, 255, 255}, "white"},    {{0, 0, 0}, "black"},        {{128, 128, 128}, "gray 128"},
        {{254, 254, 254}, "gray 254"}, {{51, 255, 0}, "missing 1"}, {{0, 255, 51}, "missing 2"},
        {{51, 0, 255}, "missing 3"},   {{0, 51, 255}, "missing 4"}, {{50, 101, 152}, "remainder 50"},
        {{1, 52, 203}, "remainder 1"}, {{200, 30, 77}, "mixed"},
    };
    for (const Case& c : cases) {
        for (unsigned row = 0; row < 8; ++row) {
            for (unsigned col = 0; col < 8; ++col) {
                // The column comes before the row in this call, while the threshold tables are
                // indexed by row first.
                const auto got =
                    ditherToHalftone(static_cast<std::uint8_t>(c.color.red), static_cast<std::uint8_t>(c.color.green),
                                     static_cast<std::uint8_t>(c.color.blue), col, row);
                EXPECT_EQ(got, referenceHalftone(c.color.red, c.color.green, c.color.blue, static_cast<int>(col),
                                                 static_cast<int>(row)))
                    << c.what << " row " << row << " col " << col;
            }
        }
    }
}

TEST(DitherToHalftone, StatedValues) {
    int gray153 = 0;
    int white = 0;
    for (unsigned row = 0; row < 8; ++row) {
        for (unsigned col = 0; col < 8; ++col) {
            EXPECT_EQ(ditherToHalftone(255, 255, 255, col, row), 255);
            EXPECT_EQ(ditherToHalftone(0, 0, 0, col, row), 0);
            // These channels are multiples of 51, so their remainders are 0 and no phase can
            // change the result: the substitute comes back at all 64 positions.
            EXPECT_EQ(ditherToHalftone(51, 255, 0, col, row), 250);
            EXPECT_EQ(ditherToHalftone(0, 51, 255, col, row), 252);
            const auto gray = ditherToHalftone(128, 128, 128, col, row);
            // 128 is level 2 with remainder 26, so a pixel becomes either gray 153, entry 146, or
            // gray 102, entry 109.
            EXPECT_TRUE(gray == 146 || gray == 109);
            gray153 += gray == 146 ? 1 : 0;
            const auto light = ditherToHalftone(254, 254, 254, col, row);
            white += light == 255 ? 1 : 0;
            // 254 is level 4 with remainder 50, which fails to rise only where the threshold is
            // 50. That happens at one position, row 7 and column 0.
            if (light != 255) {
                EXPECT_EQ(light, 188);
                EXPECT_EQ(row, 7U);
                EXPECT_EQ(col, 0U);
            }
        }
    }
    // Level 2 rises where 51 * m / 64 is below 26, which holds for matrix values 0 to 32, hence 33
    // of 64.
    EXPECT_EQ(gray153, 33);
    EXPECT_EQ(white, 63);
    const int rowZero[8] = {146, 146, 146, 109, 146, 109, 146, 109};
    for (unsigned col = 0; col < 8; ++col) {
        EXPECT_EQ(ditherToHalftone(128, 128, 128, col, 0), rowZero[col]) << col;
    }
}

TEST(DitherTo16, StatedValues) {
    // Splits a pixel into red (bits 10 to 14), green (5 to 9), blue (0 to 4) and the top bit,
    // which the comparisons expect to be 0.
    auto fields = [](std::uint16_t v) { return std::array<int, 4>{(v >> 10) & 31, (v >> 5) & 31, v & 31, v >> 15}; };
    int sevensRaised = 0;
    int foursRaised = 0;
    for (unsigned row = 0; row < 4; ++row) {
        for (unsigned col = 0; col < 4; ++col) {
            // 255 is 31 * 8 + 7, so dithering would raise it to 32 at most positions; the result
            // has to stay at 31 and not spill into the next field.
            EXPECT_EQ(fields(ditherTo16(255, 255, 255, col, row)), (std::array<int, 4>{31, 31, 31, 0}));
            // These channels are multiples of 8 and have no low bits to raise, so the result is
            // the same at each position.
            EXPECT_EQ(fields(ditherTo16(248, 8, 0, col, row)), (std::array<int, 4>{31, 1, 0, 0}));
            const auto seven = fields(ditherTo16(7, 7, 7, col, row));
            // The two positions whose halved threshold is 7. As 7 is not greater than 7 the
            // channel stays 0 there, which leaves 14 of 16 raised.
            const bool lowest = (row == 0 && col == 3) || (row == 2 && col == 1);
            EXPECT_EQ(seven, lowest ? (std::array<int, 4>{0, 0, 0, 0}) : (std::array<int, 4>{1, 1, 1, 0}))
                << row << " " << col;
            sevensRaised += seven[0];
            const auto four = fields(ditherTo16(4, 4, 4, col, row));
            EXPECT_EQ(four[0], four[1]);
            EXPECT_EQ(four[1], four[2]);
            // 4 exceeds the halved thresholds 0 to 3, and each of them occurs twice, so 8
            // positions are raised.
            foursRaised += four[0];
            // The reference: the channel rises when its low three bits exceed the halved threshold.
            const int halved = bayerMatrix(4)[col][row] >> 1;
            const auto mixed = fields(ditherTo16(13, 250, 100, col, row));
            // 13 is 1 * 8 + 5 and 100 is 12 * 8 + 4, which gives the base values 1 and 12 and the
            // low bits 5 and 4. Green 250 is already at 31 and stays there.
            EXPECT_EQ(mixed[0], 1 + (5 > halved ? 1 : 0));
            EXPECT_EQ(mixed[1], 31);
            EXPECT_EQ(mixed[2], 12 + (4 > halved ? 1 : 0));
        }
    }
    EXPECT_EQ(sevensRaised, 14);
    EXPECT_EQ(foursRaised, 8);
}

TEST(HalftonePalette, EveryColorDiffersAndFourCubeColorsAreMissing) {
    std::set<Rgb> colors;
    for (int i = 0; i < 256; ++i) {
        colors.insert(halftoneColor(i));
        EXPECT_EQ(halftonePalette[static_cast<std::size_t>(4 * i + 3)], 0) << i;
    }
    EXPECT_EQ(colors.size(), 256U);
    int cube = 0;
    std::vector<Rgb> missing;
    // Red is the outermost loop here, so missing colors are collected in ascending red, green,
    // blue order, the order in which the expected list is written.
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                const Rgb c{51 * r, 51 * g, 51 * b};
                if (colors.count(c) != 0) {
                    ++cube;
                } else {
                    missing.push_back(c);
                }
            }
        }
    }
    EXPECT_EQ(cube, 212);
    const std::vector<Rgb> expected{{0, 51, 255}, {0, 255, 51}, {51, 0, 255}, {51, 255, 0}};
    EXPECT_EQ(missing, expected);
    // The cube colors sit at 0, 29..232 and 249..255 only.
    for (int i = 0; i < 256; ++i) {
        const Rgb c = halftoneColor(i);
        const bool onCube = c.red % 51 == 0 && c.green % 51 == 0 && c.blue % 51 == 0;
        // The ranges hold 1 + 204 + 7 = 212 entries, matching the count of cube colors above. The
        // comparison runs both ways, so a cube color outside them fails too.
        const bool cubeRange = i == 0 || (i >= 29 && i <= 232) || i >= 249;
        EXPECT_EQ(onCube, cubeRange) << i;
    }
}

TEST(HalftonePalette, FixedEntriesAreTheRegistrysInitialColors) {
    const ColorRegistry registry(nullptr);
    for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255}) {
        bool found = false;
        // Searches the slots by their index field, since a slot's position need not equal its
        // palette index.
        for (int s = 0; s < ColorRegistry::kInitialCount && !found; ++s) {
            const ColorSlot& slot = registry.slot(s);
            if (slot.index == index) {
                found = true;
                EXPECT_EQ(halftoneColor(index), (Rgb{slot.red, slot.green, slot.blue})) << index;
            }
        }
        // Without this, an index that no slot carries would skip the color check and pass
        // unnoticed.
        EXPECT_TRUE(found) << index;
    }
}

TEST(HalftonePalette, SampledEntries) {
    // The samples include entries on both sides of range borders, such as 28 and 29 or 232 and
    // 233, where a shift by one entry would show.
    const std::pair<int, Rgb> samples[] = {
        {9, {166, 202, 240}},  {10, {4, 4, 4}},        {18, {85, 85, 85}},     {21, {57, 57, 57}},
        {22, {129, 129, 129}}, {28, {0, 129, 129}},    {29, {51, 0, 0}},       {36, {153, 51, 0}},
        {127, {255, 0, 204}},  {128, {204, 0, 255}},   {129, {0, 153, 153}},   {151, {102, 204, 102}},
        {196, {51, 0, 204}},   {232, {102, 255, 255}}, {233, {193, 193, 193}}, {245, {248, 248, 248}},
    };
    for (const auto& [index, color] : samples) {
        EXPECT_EQ(halftoneColor(index), color) << index;
    }
}

}  // namespace
}  // namespace zem
