// A PNG and a BMP holding the same picture give the same run: for every color type,
// depth, interlace and tRNS form, in every mode (indexed, raw index, key by index or
// by color, halftone, 16/24/32 bits, zoom, cell geometry), the PNG (written through
// libspng's encoder) and the BMP of the same picture (written by the BMP fixture
// writer) are converted in-process and compared: exit status, standard output (apart
// from the file name), archive and symbol file, byte for byte.
//
// Transparency: a palette entry that tRNS makes transparent stands for `*<index>`
// before the line, for that image only, so the BMP run says so and a second image
// after it must be cut with the statements' own key again. A true color pixel with
// alpha below 128 is, with a key color, a pixel of that color; without one, its color.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "platform/text_writer.hpp"
#include "support/bmp_fixture.hpp"
#include "support/compared_run.hpp"
#include "support/png_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

constexpr std::array<std::uint8_t, 3> kMagenta = {255, 0, 255};

struct Mode {
    const char* name;
    std::string lines;    // before the image lines
    bool keyByColor;      // the statements' key is kMagenta
    std::string keyLine;  // the line that gives the statements' key again
    bool indexedOnly;     // a true color picture fails here (as a 24-bit BMP does)
};

const std::vector<Mode>& modes() {
    static const std::vector<Mode> all = {
        {"indexed", "%4\n", false, "*245", true},
        {"indexed zoom 2 odd cells", "*Zoom 2\n%5+1,3+2\n", false, "*245", true},
        {"raw index", "*R\n%4\n", false, "*245", true},
        {"key by index", "*3\n%/2,/3\n*Offset 1,1\n", false, "*3", true},
        {"key by color", "*[255,0,255]\n%4\n*Div 2\n", true, "*[255,0,255]", true},
        {"halftone", "*Halftone\n%4\n", false, "*245", false},
        {"halftone key color zoom 3", "*Halftone\n*[255,0,255]\n*Zoom 3\n%6\n", true, "*[255,0,255]", false},
        {"16 bits key color", "*BPP 16\n*[255,0,255]\n%4\n", true, "*[255,0,255]", false},
        {"16 bits zoom 2", "*BPP 16\n*Zoom 2\n%/3\n", false, "*245", false},
        {"24 bits", "*BPP 24\n%/2\n", false, "*245", false},
        {"24 bits key color", "*BPP 24\n*[255,0,255]\n%4+1,4\n", true, "*[255,0,255]", false},
        {"32 bits key color zoom 2", "*BPP 32\n*[255,0,255]\n*Zoom 2\n%8\n", true, "*[255,0,255]", false},
    };
    return all;
}

struct Picture {
    std::string name;
    PngFixture png;
};

void PrintTo(const Picture& picture, std::ostream* out) {
    *out << picture.name;
}

std::uint16_t at(std::uint32_t i, std::uint32_t range) {
    return static_cast<std::uint16_t>((i * 2654435761U >> 9U) % range);
}

// 16 x 12 pixels. Palettes hold magenta at entry 2; every fifth true color pixel is
// magenta (in the high bytes at 16 bits); alpha samples take every value.
PngFixture picture(std::uint8_t colorType, std::uint8_t depth, bool interlaced) {
    PngFixture f;
    f.width = 16;
    f.height = 12;
    f.colorType = colorType;
    f.bitDepth = depth;
    f.interlaced = interlaced;
    const std::uint32_t channels = pngChannels(colorType);
    const std::uint32_t range = 1U << depth;
    if (colorType == 3) {
        for (std::uint32_t i = 0; i < range; ++i) {
            f.palette.push_back({static_cast<std::uint8_t>(i * 37 + 5), static_cast<std::uint8_t>(255 - i * 3),
                                 static_cast<std::uint8_t>(i * 11)});
        }
        if (range > 2) {
            f.palette[2] = kMagenta;
        }
    }
    for (std::uint32_t p = 0; p < f.width * f.height; ++p) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            std::uint16_t value = at(p * channels + c, range);
            const bool color = c < 3 && channels >= 3;
            if (color && p % 5 == 0) {
                const std::uint16_t high = kMagenta[c];
                value = depth == 16 ? static_cast<std::uint16_t>((high << 8U) | (value & 0xFFU)) : high;
            }
            f.samples.push_back(value);
        }
    }
    return f;
}

std::vector<Picture> pictures() {
    struct Type {
        std::uint8_t colorType;
        std::uint8_t depth;
    };
    const Type types[] = {{3, 1},  {3, 2}, {3, 4},  {3, 8}, {0, 1},  {0, 2}, {0, 4}, {0, 8},
                          {0, 16}, {2, 8}, {2, 16}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    std::vector<Picture> all;
    for (const Type& t : types) {
        for (bool interlaced : {false, true}) {
            all.push_back({"type" + std::to_string(t.colorType) + "_depth" + std::to_string(t.depth) +
                               (interlaced ? "_adam7" : ""),
                           picture(t.colorType, t.depth, interlaced)});
        }
    }
    Picture palette4 = {"palette4_trns", picture(3, 4, false)};
    palette4.png.paletteAlpha = {255, 255, 0, 255, 40, 128};
    Picture palette2 = {"palette2_trns_adam7", picture(3, 2, true)};
    palette2.png.paletteAlpha = {255, 10};
    Picture palette8 = {"palette8_trns_magenta", picture(3, 8, false)};
    palette8.png.paletteAlpha = {255, 255, 100, 255, 255, 255, 255, 0};
    Picture grey8 = {"grey8_trns", picture(0, 8, false)};
    grey8.png.keyColor = std::array<std::uint16_t, 3>{grey8.png.samples[7], 0, 0};
    Picture grey16 = {"grey16_trns_adam7", picture(0, 16, true)};
    grey16.png.keyColor = std::array<std::uint16_t, 3>{grey16.png.samples[3], 0, 0};
    Picture rgb8 = {"rgb8_trns", picture(2, 8, false)};
    rgb8.png.keyColor = std::array<std::uint16_t, 3>{rgb8.png.samples[3], rgb8.png.samples[4], rgb8.png.samples[5]};
    Picture rgb16 = {"rgb16_trns_adam7", picture(2, 16, true)};
    rgb16.png.keyColor = std::array<std::uint16_t, 3>{rgb16.png.samples[0], rgb16.png.samples[1], rgb16.png.samples[2]};
    for (Picture* p : {&palette4, &palette2, &palette8, &grey8, &grey16, &rgb8, &rgb16}) {
        all.push_back(*p);
    }
    return all;
}

// The BMP of the same picture as the statements see it, and the index that tRNS
// makes the image's transparent index, if any.
struct BmpSide {
    BmpFixture bmp;
    std::optional<std::uint32_t> transparentIndex;
};

std::uint32_t sampleOf(const PngFixture& f, std::size_t i) {
    return i < f.samples.size() ? f.samples[i] : 0U;
}

BmpSide bmpSide(const PngFixture& f, const Mode& mode) {
    BmpSide side{bmpOfPng(f), std::nullopt};
    const std::size_t pixels = std::size_t{f.width} * f.height;
    if (f.colorType == 3 && !f.paletteAlpha.empty()) {
        std::vector<bool> clear(256, false);
        for (std::size_t i = 0; i < f.paletteAlpha.size(); ++i) {
            clear[i] = f.paletteAlpha[i] < 128;
            if (clear[i] && !side.transparentIndex) {
                side.transparentIndex = static_cast<std::uint32_t>(i);
            }
        }
        for (std::uint32_t& p : side.bmp.pixels) {
            p = clear[p] ? *side.transparentIndex : p;
        }
    }
    if (f.colorType == 0 && f.keyColor) {
        const std::uint32_t key = (*f.keyColor)[0];
        side.transparentIndex = f.bitDepth == 16 ? key >> 8U : key;
    }
    if (!mode.keyByColor || (f.colorType != 2 && f.colorType != 4 && f.colorType != 6)) {
        return side;
    }
    // True color: transparent pixels are pixels of the key color.
    const std::uint32_t channels = pngChannels(f.colorType);
    const std::uint32_t magenta = 0xFF00FFU;
    for (std::size_t p = 0; p < pixels; ++p) {
        bool transparent = false;
        if (f.colorType == 2) {
            transparent = f.keyColor && sampleOf(f, 3 * p) == (*f.keyColor)[0] &&
                          sampleOf(f, 3 * p + 1) == (*f.keyColor)[1] && sampleOf(f, 3 * p + 2) == (*f.keyColor)[2];
        } else {
            const std::uint32_t alpha = sampleOf(f, p * channels + channels - 1);
            transparent = (f.bitDepth == 16 ? alpha >> 8U : alpha) < 128;
        }
        if (transparent) {
            side.bmp.pixels[p] = magenta;
        }
    }
    return side;
}

// A small 8-bit sheet after the picture: it is cut with the statements' key.
Bytes plainSheet() {
    return makeBmp8(8, 4, 3, {0, 0, 0, 0, 255, 255, 255, 0, 255, 0, 255, 0, 9, 8, 7, 0});
}

class PngEquivalence : public ::testing::TestWithParam<Picture> {};

TEST_P(PngEquivalence, SameRunAsTheBmpOfTheSamePictureInEveryMode) {
    const Picture& picture = GetParam();
    const bool trueColor = picture.png.colorType == 2 || picture.png.colorType == 4 || picture.png.colorType == 6;
    for (const Mode& mode : modes()) {
        SCOPED_TRACE(mode.name);
        TempDir pngDir;
        TempDir bmpDir;
        writePng(pngDir / "pic.png", picture.png);
        writeBytes(pngDir / "plain.bmp", plainSheet());
        const BmpSide side = bmpSide(picture.png, mode);
        writeBmp(bmpDir / "pic.bmp", side.bmp);
        writeBytes(bmpDir / "plain.bmp", plainSheet());
        std::string bmpLines = mode.lines;
        if (side.transparentIndex) {
            bmpLines += "*" + std::to_string(*side.transparentIndex) + "\npic.bmp\n" + mode.keyLine + "\n";
        } else {
            bmpLines += "pic.bmp\n";
        }
        const ComparedRun fromPng = runForComparison(pngDir, mode.lines + "pic.png\nplain.bmp\n", "pic.png", "pic.bmp");
        const ComparedRun fromBmp = runForComparison(bmpDir, bmpLines + "plain.bmp\n", "pic.png", "pic.bmp");
        EXPECT_EQ(fromPng.status, fromBmp.status);
        std::string bmpConsole = fromBmp.console;
        if (side.transparentIndex) {
            // The echoes of the two key lines the PNG run does without.
            const std::string before = "*" + std::to_string(*side.transparentIndex) + "\r\n";
            const std::string after = mode.keyLine + "\r\n";
            const std::size_t first = bmpConsole.find(before + "pic.bmp\r\n");
            ASSERT_NE(first, std::string::npos);
            bmpConsole.erase(first, before.size());
            const std::size_t second = bmpConsole.find(after + "plain.bmp\r\n");
            ASSERT_NE(second, std::string::npos);
            bmpConsole.erase(second, after.size());
        }
        EXPECT_EQ(fromPng.console, bmpConsole);
        EXPECT_EQ(fromPng.status == 0, !(trueColor && mode.indexedOnly));
        EXPECT_EQ(fromPng.archive.has_value(), fromBmp.archive.has_value());
        EXPECT_TRUE(fromPng.archive == fromBmp.archive) << "archives differ";
        EXPECT_TRUE(fromPng.symbols == fromBmp.symbols) << "symbol files differ";
    }
}

// The example PNG sheets are the example BMP sheets: the same archives, with the
// transparency the PNG files carry written out as statements for the BMP files.
TEST(PngExamples, ExampleSheetsGiveTheArchivesOfTheirBmpSheets) {
    const std::filesystem::path assets = std::filesystem::path(ZEM_SOURCE_DIR) / "examples" / "assets";
    if (!std::filesystem::exists(assets / "pngs.txt")) {
        GTEST_SKIP() << "no examples in " << assets;
    }
    struct Pair {
        std::string png;
        std::string bmp;
    };
    const Pair pairs[] = {
        {"pngs.txt", "%32+1\n*Offset 0,-4\n*0\nhero.bmp\n*245\n*BPP 16\n*[255,0,255]\n%32\n*Offset 0,0\nbadge.bmp\n"},
        {"*Halftone\n%64,32\nsky.png\n", "*Halftone\n%64,32\nsky.bmp\n"},
    };
    for (const Pair& pair : pairs) {
        TempDir dir;
        std::filesystem::copy(assets, dir.path(), std::filesystem::copy_options::recursive);
        const std::string pngSettings = pair.png.ends_with(".txt") ? readText(assets / pair.png) : pair.png;
        std::string console;
        TextWriter out(&console);
        writeText(dir / "a.txt", pngSettings);
        writeText(dir / "b.txt", pair.bmp);
        ASSERT_EQ(runZem({(dir / "a.txt").string()}, out), 0) << console;
        ASSERT_EQ(runZem({(dir / "b.txt").string()}, out), 0) << console;
        EXPECT_EQ(readBytes(dir / "a.ZEM"), readBytes(dir / "b.ZEM")) << pair.bmp;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, PngEquivalence, ::testing::ValuesIn(pictures()),
                         [](const auto& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace zem::test
