// tools/zemfont, run as a user runs it: a PNG grid of glyphs into a BFNT+ font. Each
// font is compared with the one the test support's own BFNT+ builder makes of the same
// characters, and the demo's font is made again byte for byte from its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/bfnt_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Runs the zemfont script with python3 on PNG pictures and compares the font files it writes with
// expected bytes. Pictures come from gridOf, the expected fonts from fontOf and buildBfnt, and
// fontCases pairs the two with the options that should turn one into the other. One test works on
// the demo's real picture and fonts in the source tree. The refusal tests check the status, the
// message and that no font is left behind.
const fs::path kSourceDir = ZEM_SOURCE_DIR;

// The script is passed to python3 as its first argument, so it needs no execute permission. It
// runs in the test's directory, which lets the tests use bare file names for input and output.
RunResult runZemfont(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> line = {(kSourceDir / "tools" / "zemfont").string()};
    line.insert(line.end(), args.begin(), args.end());
    return runProgram(dir.path(), "python3", line, true);
}

class Zemfont : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so a host without python3 reports
    // skipped tests instead of failures.
    void SetUp() override {
        if (!toolAvailable("python3")) {
            GTEST_SKIP() << "python3 is not installed";
        }
    }
};

// 0x30 is the code of '0'. Both stored copies of the font must equal the result, so whoever
// changes font.png, or the bytes zemfont writes, has to renew both files.
TEST_F(Zemfont, MakesTheDemoFontAgainByteForByte) {
    TempDir dir;
    const RunResult r = runZemfont(dir, {"--cell", "8x8", "--first", "0x30",
                                         (kSourceDir / "examples" / "assets" / "font.png").string(), "font.fnt"});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    const Bytes made = readBytes(dir / "font.fnt");
    EXPECT_EQ(made, readBytes(kSourceDir / "examples" / "assets" / "font.fnt"));
    EXPECT_EQ(made, readBytes(kSourceDir / "examples" / "game" / "art" / "font.fnt"));
}

// Two 2 x 2 glyphs side by side in a picture of the given form, and the font the
// options should make of them.
struct FontCase {
    const char* what;
    PngFixture grid;
    std::vector<std::string> options;
    BfntFixture font;
};

// `pixels` lists the left glyph's four values and then the right one's, each row by row. Codes run
// from 65 to `lastCode`, so the default 66 means two glyphs and 65 means one. In the cases below,
// color byte 0x80 goes with 2 colors and 0x81 with 4. An empty `transparent` adds no record, which
// differs from 0, a valid transparent value.
BfntFixture fontOf(std::uint8_t colorByte, std::vector<BfntColor> palette, std::vector<std::uint8_t> pixels,
                   std::optional<std::uint32_t> transparent, std::uint16_t lastCode = 66) {
    BfntFixture font;
    font.colorByte = colorByte;
    font.width = 2;
    font.height = 2;
    font.firstCode = 65;
    font.lastCode = lastCode;
    font.palette = std::move(palette);
    font.pixels = std::move(pixels);
    if (transparent) {
        font.records.push_back(transparentRecord(*transparent));
    }
    return font;
}

// Samples run along whole picture rows and so cross both glyphs, unlike the font's pixels. The
// rows 0 1 2 0 and 1 0 0 2 hold the left glyph 0 1 1 0 and the right glyph 2 0 0 2.
PngFixture gridOf(std::uint8_t colorType, std::uint8_t bitDepth, std::vector<std::uint16_t> samples) {
    PngFixture grid;
    grid.width = 4;
    grid.height = 2;
    grid.colorType = colorType;
    grid.bitDepth = bitDepth;
    grid.samples = std::move(samples);
    return grid;
}

// In the grey case the glyphs read 200 10 10 200 and 10 10 30 200, so 200 becomes color 0, 10
// color 1 and 30 color 2; a black entry pads the palette to 4. In the alpha case three transparent
// pixels with different hidden colors all become value 0, which is black in the palette.
std::vector<FontCase> fontCases() {
    std::vector<FontCase> cases;
    // A palette picture keeps its palette, padded to 4 colors, and its values; the tRNS
    // entry of alpha 0 is the transparent value.
    PngFixture palette = gridOf(3, 2, {0, 1, 2, 0, 1, 0, 0, 2});
    palette.palette = {{{255, 0, 255}}, {{255, 255, 255}}, {{255, 0, 0}}};
    // The alpha list runs parallel to the palette. Entry 2 has alpha 0, so the font's transparent
    // value must be 2.
    palette.paletteAlpha = {255, 255, 0};
    cases.push_back(
        {"palette picture, tRNS",
         palette,
         {},
         fontOf(0x81, {{255, 0, 255}, {255, 255, 255}, {255, 0, 0}, {0, 0, 0}}, {0, 1, 1, 0, 2, 0, 0, 2}, 2)});
    // Each glyph has the same four values as one picture row, so this picture cannot reveal a
    // mix-up of the two orders; the palette, grey and alpha cases can.
    PngFixture twoColors = gridOf(3, 1, {1, 0, 0, 1, 0, 1, 1, 0});
    twoColors.palette = {{{0, 0, 0}}, {{255, 255, 255}}};
    cases.push_back({"2 colors, no transparent value",
                     twoColors,
                     {},
                     fontOf(0x80, {{0, 0, 0}, {255, 255, 255}}, {1, 0, 0, 1, 0, 1, 1, 0}, {})});
    // The same picture as before; here the transparent value comes from the option, as the picture
    // has no tRNS entry.
    PngFixture chosen = twoColors;
    cases.push_back({"--transparent 1",
                     chosen,
                     {"--transparent", "1"},
                     fontOf(0x80, {{0, 0, 0}, {255, 255, 255}}, {1, 0, 0, 1, 0, 1, 1, 0}, 1)});
    cases.push_back({"--count 1 takes the first cell",
                     twoColors,
                     {"--count", "1"},
                     fontOf(0x80, {{0, 0, 0}, {255, 255, 255}}, {1, 0, 0, 1}, {}, 65)});
    // Without a palette the colors are numbered as they first appear, glyph by glyph.
    cases.push_back(
        {"grey",
         gridOf(0, 8, {200, 10, 10, 10, 10, 200, 30, 200}),
         {},
         fontOf(0x81, {{200, 200, 200}, {10, 10, 10}, {30, 30, 30}, {0, 0, 0}}, {0, 1, 1, 0, 1, 1, 2, 0}, {})});
    // Fully transparent pixels become one color of their own, the transparent value.
    cases.push_back({"true color with alpha",
                     gridOf(6, 8, {9, 9, 9,   0,   255, 0, 0, 255, 255, 0, 0,   255, 1,   2, 3, 0,  //
                                   0, 0, 255, 255, 7,   7, 7, 0,   0,   0, 255, 255, 255, 0, 0, 255}),
                     {},
                     fontOf(0x81, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}}, {0, 1, 2, 0, 1, 0, 2, 1}, 0)});
    return cases;
}

// Each form gets a directory of its own, so a font left by one case cannot be taken for the result
// of the next.
TEST_F(Zemfont, MakesTheFontOfEachPictureForm) {
    for (const FontCase& c : fontCases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writePng(dir / "grid.png", c.grid);
        // The single quotes are part of the argument: 'A' is one way to write the first code 65.
        // Other tests give it as decimal or hexadecimal.
        std::vector<std::string> args = {"--cell", "2x2", "--first", "'A'"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"grid.png", "font.fnt"});
        const RunResult r = runZemfont(dir, args);
        ASSERT_EQ(r.exitStatus, 0) << r.errors;
        const Bytes made = readBytes(dir / "font.fnt");
        Bytes expected = buildBfnt(c.font);
        // Must be asserted before the loop below, which uses the same positions in both files.
        ASSERT_EQ(made.size(), expected.size());
        // The header's unread bytes (6-7, 16-27) are the builder's filler; zemfont writes zeros.
        for (std::size_t at : {6, 7, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}) {
            // The result's byte is checked to be zero and the expected byte is then cleared, so
            // that the full comparison afterwards covers every remaining byte.
            EXPECT_EQ(made[at], 0) << at;
            expected[at] = 0;
        }
        EXPECT_EQ(made, expected);
    }
}

// The picture is 4 x 2 with two colors, which sets the limits: two cells of 2 x 2, no cell 5
// pixels wide, and transparent values 0 and 1. Two glyphs from code 65535 would need 65536, one
// more than a code may be.
TEST_F(Zemfont, RefusesWhatItCannotMakeAndWritesNothing) {
    struct Refusal {
        const char* what;
        std::vector<std::string> options;
        const char* reason;
    };
    const std::vector<Refusal> refusals = {
        {"more glyphs than cells", {"--cell", "2x2", "--count", "3"}, "holds 2 cells of 2x2, not 3"},
        {"a cell larger than the picture", {"--cell", "5x2"}, "holds no cell of 5x2"},
        {"a transparent value beyond the palette", {"--cell", "2x2", "--transparent", "2"}, "is not an entry of the 2"},
        {"codes beyond 65535", {"--cell", "2x2", "--first", "65535"}, "go beyond 65535"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        TempDir dir;
        PngFixture grid = gridOf(3, 1, {1, 0, 0, 1, 0, 1, 1, 0});
        grid.palette = {{{0, 0, 0}}, {{255, 255, 255}}};
        writePng(dir / "grid.png", grid);
        std::vector<std::string> args = refusal.options;
        // Cases that do not test the first code get 65, so that their own fault is the one
        // reported.
        if (std::find(args.begin(), args.end(), "--first") == args.end()) {
            args.insert(args.end(), {"--first", "65"});
        }
        args.insert(args.end(), {"grid.png", "font.fnt"});
        const RunResult r = runZemfont(dir, args);
        EXPECT_EQ(r.exitStatus, 1) << r.errors;
        // rfind with start 0 matches at the beginning or not at all, so this requires the message
        // to open with the program and the picture.
        EXPECT_EQ(r.errors.rfind("zemfont: grid.png: ", 0), 0U) << r.errors;
        EXPECT_NE(r.errors.find(refusal.reason), std::string::npos) << r.errors;
        // Listing the whole directory catches an unfinished font or a temporary file under any
        // name.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"grid.png"});
    }
}

// The text is the signature of a GIF file under a .png name, so the content must be judged, not
// the extension.
TEST_F(Zemfont, RefusesAFileThatIsNoPng) {
    TempDir dir;
    writeText(dir / "grid.png", "GIF89a");
    const RunResult r = runZemfont(dir, {"--cell", "2x2", "--first", "65", "grid.png", "font.fnt"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("zemfont: grid.png: not a PNG file"), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(dir / "font.fnt"));
}

}  // namespace
}  // namespace zem::test
