// Round trips through the real converter: source images and fonts are built here,
// converted by zem in every depth and encoding, and every pattern of the archive is
// decoded by the archive loader and compared with the cell it was cut from.
//
// The sources are made of colors that come back exactly: any colors for remapped,
// raw and 24/32-bit images, colors of the six-level cube for halftone images (they
// dither to themselves at every phase), and colors whose three low bits are 0 in
// every channel for 16-bit images (the dither never raises them). Palette entries of
// one source are all different colors, so "the transparent value" is one palette
// entry, whether the settings name it by index or by color.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/cell_geometry.hpp"
#include "support/archive_check.hpp"
#include "support/bfnt_fixture.hpp"
#include "support/bmp_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Color&) const = default;
};

std::string describe(const Color& c) {
    return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

// "*[r,g,b]": the transparent color by value.
std::string keyColorLine(const Color& c) {
    return "*[" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "]\n";
}

std::uint32_t rgbValue(const Color& c) {
    return (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

std::uint32_t packed16(const Color& c) {
    return (std::uint32_t{c.red} >> 3 << 10) | (std::uint32_t{c.green} >> 3 << 5) | (std::uint32_t{c.blue} >> 3);
}

// ---------------------------------------------------------------- source colors

// Any colors, all different (the red channels differ).
std::vector<Color> plainColors(std::uint32_t count) {
    std::vector<Color> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        out.push_back({static_cast<std::uint8_t>(3 + 6 * i), static_cast<std::uint8_t>(250 - 5 * i),
                       static_cast<std::uint8_t>((17 + 37 * i) % 256)});
    }
    return out;
}

// Up to 256 colors, all different (the red channels differ).
std::vector<Color> manyColors(std::uint32_t count) {
    std::vector<Color> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        out.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>((7 * i) % 256)});
    }
    return out;
}

// Colors of the six-level cube that the halftone palette holds, spread over the cube.
// The four cube colors the palette lacks are left out: they do not come back as they
// went in.
std::vector<Color> cubeColors(std::uint32_t count) {
    const std::vector<Color> missing = {{51, 255, 0}, {0, 255, 51}, {51, 0, 255}, {0, 51, 255}};
    std::vector<Color> all;
    for (std::uint32_t b = 0; b < 6; ++b) {
        for (std::uint32_t g = 0; g < 6; ++g) {
            for (std::uint32_t r = 0; r < 6; ++r) {
                const Color c{static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                              static_cast<std::uint8_t>(51 * b)};
                if (std::find(missing.begin(), missing.end(), c) == missing.end()) {
                    all.push_back(c);
                }
            }
        }
    }
    std::vector<Color> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        out.push_back(all[(i * 11U) % all.size()]);  // 11 is prime to the 212 colors
    }
    return out;
}

// Colors whose low three bits are 0 in every channel, all different.
std::vector<Color> colors16(std::uint32_t count) {
    std::vector<Color> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        out.push_back({static_cast<std::uint8_t>((8 * i) % 256), static_cast<std::uint8_t>((24 * i + 16) % 256),
                       static_cast<std::uint8_t>((56 * i + 40) % 256)});
    }
    return out;
}

// ---------------------------------------------------------------- source images

// A source image as the test means it: palette entries per pixel, top row first, and
// the palette. A true-color file stores the entry's color instead of its number.
struct SourceImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitCount = 8;  // 1, 4, 8, or 24 for a true-color file
    bool topDown = false;        // rows stored top row first (a negative height)
    std::vector<Color> palette;
    std::vector<std::uint32_t> entries;

    std::uint32_t entry(std::uint32_t x, std::uint32_t y) const { return entries[std::size_t{y} * width + x]; }

    BmpFixture fixture() const {
        BmpFixture f;
        f.width = static_cast<std::int32_t>(width);
        f.height = topDown ? -static_cast<std::int32_t>(height) : static_cast<std::int32_t>(height);
        f.bitCount = bitCount;
        if (bitCount == 24) {
            for (const std::uint32_t e : entries) {
                f.pixels.push_back(rgbValue(palette[e]));
            }
            return f;
        }
        for (const Color& c : palette) {
            f.palette.push_back(bgr(c.red, c.green, c.blue));
        }
        f.colorsUsed = static_cast<std::uint32_t>(palette.size());
        f.pixels = entries;
        return f;
    }

    // The PNG of the same picture: a palette image of the same depth, or 8-bit true color.
    PngFixture pngFixture(bool interlaced) const {
        PngFixture f;
        f.width = width;
        f.height = height;
        f.interlaced = interlaced;
        if (bitCount == 24) {
            f.colorType = 2;
            for (const std::uint32_t e : entries) {
                f.samples.insert(f.samples.end(), {palette[e].red, palette[e].green, palette[e].blue});
            }
            return f;
        }
        f.colorType = 3;
        f.bitDepth = static_cast<std::uint8_t>(bitCount);
        for (const Color& c : palette) {
            f.palette.push_back({c.red, c.green, c.blue});
        }
        f.samples.assign(entries.begin(), entries.end());
        return f;
    }
};

// Entries of a width x height image over `colors` entries: `hole` fills the top row
// and a diagonal lattice of the left half (rows that start, end and are made of that
// entry), the other entries cycle elsewhere. Cells in the right half never see `hole`.
SourceImage layoutImage(std::uint16_t bitCount, std::vector<Color> colors, std::uint32_t hole, std::uint32_t width = 13,
                        std::uint32_t height = 9) {
    SourceImage image;
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    image.palette = std::move(colors);
    std::vector<std::uint32_t> others;
    for (std::uint32_t i = 0; i < image.palette.size(); ++i) {
        if (i != hole) {
            others.push_back(i);
        }
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool inHole = x < width / 2 && ((x + y) % 3 == 0 || y == 0);
            image.entries.push_back(inHole ? hole : others[(x + 2 * y + x * y / 3) % others.size()]);
        }
    }
    return image;
}

// ---------------------------------------------------------------- expectations

// How a decoded pixel is compared with its source pixel.
enum class Compare {
    Remapped,  // 8-bit: the archive palette's color of the stored index is the source color
    Halftone,  // likewise, with the transparent marker 9 as tcolor of every pattern
    Raw,       // 8-bit: the stored index is the source's own palette index
    Direct16,  // the 16-bit word of the source color
    Direct24,  // blue, green, red of the source color
    Direct32,  // blue, green, red, 0
};

struct SourcePixel {
    std::uint32_t entry = 0;
    Color color;
    bool transparent = false;
};

// One pattern as it should decode: the pixels of its cell, top row first.
struct ExpectedPattern {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<SourcePixel> pixels;
    // The image the cutter saw (the whole bitmap, or one font character) has a
    // transparent pixel somewhere, inside or outside this cell.
    bool imageHasTransparent = false;
};

// The cell grid of an image line, in output pixels (after zoom).
struct Grid {
    std::uint32_t zoom = 1;
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    std::uint32_t divisionsX = 0;
    std::uint32_t divisionsY = 0;
    std::uint32_t gapX = 0;
    std::uint32_t gapY = 0;
};

// The cells of a bitmap, top row of cells first, each row left to right.
std::vector<ExpectedPattern> expectedCells(const SourceImage& image, const Grid& grid,
                                           std::optional<std::uint32_t> transparentEntry) {
    const std::uint32_t outWidth = image.width * grid.zoom;
    const std::uint32_t outHeight = image.height * grid.zoom;
    const std::uint32_t cellWidth = cellExtent(grid.cellWidth, grid.divisionsX, outWidth);
    const std::uint32_t cellHeight = cellExtent(grid.cellHeight, grid.divisionsY, outHeight);
    const std::uint32_t across = (outWidth + grid.gapX) / (cellWidth + grid.gapX);
    const std::uint32_t down = (outHeight + grid.gapY) / (cellHeight + grid.gapY);
    bool imageHasTransparent = false;
    for (const std::uint32_t e : image.entries) {
        imageHasTransparent = imageHasTransparent || (transparentEntry && e == *transparentEntry);
    }
    std::vector<ExpectedPattern> out;
    for (std::uint32_t row = 0; row < down; ++row) {
        for (std::uint32_t column = 0; column < across; ++column) {
            ExpectedPattern p;
            p.width = cellWidth;
            p.height = cellHeight;
            p.imageHasTransparent = imageHasTransparent;
            for (std::uint32_t y = 0; y < cellHeight; ++y) {
                for (std::uint32_t x = 0; x < cellWidth; ++x) {
                    const std::uint32_t sx = (column * (cellWidth + grid.gapX) + x) / grid.zoom;
                    const std::uint32_t sy = (row * (cellHeight + grid.gapY) + y) / grid.zoom;
                    const std::uint32_t e = image.entry(sx, sy);
                    p.pixels.push_back({e, image.palette[e], transparentEntry && e == *transparentEntry});
                }
            }
            out.push_back(std::move(p));
        }
    }
    return out;
}

std::uint8_t bitsOf(Compare compare) {
    switch (compare) {
        case Compare::Direct16:
            return 16;
        case Compare::Direct24:
            return 24;
        case Compare::Direct32:
            return 32;
        default:
            return 8;
    }
}

Color paletteColor(const ArchiveContents& archive, std::uint32_t index) {
    if (index >= archive.palette.size()) {
        return {};
    }
    const ArchiveColor& c = archive.palette[index];
    return {c.red, c.green, c.blue};
}

// What every record of an image line says besides its pixels.
struct RecordHead {
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    std::uint16_t divHeight = 0;  // 0: the cell height
    Color keyColor;               // carried by 16-, 24- and 32-bit records
    // The transparent value when the settings fix it whatever the pixels hold;
    // otherwise it is derived from the transparent source pixels.
    std::optional<std::uint16_t> tcolor;
};

RecordHead placed(std::int16_t offsetX, std::int16_t offsetY, std::uint16_t divHeight, Color keyColor = {}) {
    RecordHead head;
    head.offsetX = offsetX;
    head.offsetY = offsetY;
    head.divHeight = divHeight;
    head.keyColor = keyColor;
    return head;
}

RecordHead keyed(Color keyColor) {
    return placed(0, 0, 0, keyColor);
}

RecordHead fixedTcolor(std::uint16_t tcolor) {
    RecordHead head;
    head.tcolor = tcolor;
    return head;
}

// The transparent value the records carry, given one transparent source pixel.
void expectTcolor(const DecodedPattern& got, const ExpectedPattern& want, Compare compare, const RecordHead& head,
                  const ArchiveContents& archive) {
    if (head.tcolor) {
        EXPECT_EQ(got.tcolor, *head.tcolor);
        return;
    }
    if (compare == Compare::Halftone) {
        EXPECT_EQ(got.tcolor, 9U) << "the halftone transparent marker";
        return;
    }
    const SourcePixel* key = nullptr;
    for (const SourcePixel& p : want.pixels) {
        key = p.transparent ? &p : key;
    }
    if (!want.imageHasTransparent) {
        EXPECT_EQ(got.tcolor, 0xFFFFU) << "no transparent pixel in the image";
        return;
    }
    if (key == nullptr) {
        return;  // the image's transparent pixels lie outside this cell: nothing to derive from
    }
    switch (compare) {
        case Compare::Remapped:
            EXPECT_EQ(paletteColor(archive, got.tcolor), key->color) << "tcolor " << got.tcolor;
            break;
        case Compare::Raw:
            EXPECT_EQ(got.tcolor, key->entry);
            break;
        case Compare::Direct16:
            EXPECT_EQ(got.tcolor, packed16(key->color));
            break;
        default:
            EXPECT_EQ(got.tcolor, rgbValue(key->color) & 0xFFFFU);
            break;
    }
}

// The stored value a source pixel must decode to, or the color its index must show.
bool pixelMatches(const DecodedPattern& got, std::uint32_t x, std::uint32_t y, const SourcePixel& want, Compare compare,
                  const ArchiveContents& archive) {
    const std::uint32_t value = got.value(x, y);
    switch (compare) {
        case Compare::Remapped:
        case Compare::Halftone:
            return paletteColor(archive, value) == want.color;
        case Compare::Raw:
            return value == want.entry;
        case Compare::Direct16:
            return value == packed16(want.color);
        default:
            return value == rgbValue(want.color);  // the fourth byte of a 32-bit pixel is 0
    }
}

// Compares one decoded pattern with its cell; reports the first few differing pixels.
void expectPattern(const DecodedPattern& got, const ExpectedPattern& want, Compare compare, const RecordHead& head,
                   const ArchiveContents& archive) {
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.bitsPerPixel, bitsOf(compare));
    bool cellHasTransparent = false;
    for (const SourcePixel& p : want.pixels) {
        cellHasTransparent = cellHasTransparent || p.transparent;
    }
    EXPECT_EQ(got.runCoded, cellHasTransparent) << "rows are run-coded exactly when the cell has a transparent pixel";
    expectTcolor(got, want, compare, head, archive);

    std::ostringstream differences;
    int differing = 0;
    for (std::uint32_t y = 0; y < want.height; ++y) {
        for (std::uint32_t x = 0; x < want.width; ++x) {
            const SourcePixel& p = want.pixels[std::size_t{y} * want.width + x];
            const bool ok = p.transparent ? !got.opaque(x, y) && got.value(x, y) == 0
                                          : got.opaque(x, y) && pixelMatches(got, x, y, p, compare, archive);
            if (!ok && ++differing <= 5) {
                differences << " (" << x << "," << y << "): source entry " << p.entry << " " << describe(p.color)
                            << (p.transparent ? " transparent" : "") << ", decoded "
                            << (got.opaque(x, y) ? "opaque" : "transparent") << " value " << got.value(x, y) << ";";
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pixels differing from their source:" << differences.str();
}

void expectPatterns(const ArchiveContents& archive, const std::vector<ExpectedPattern>& want, Compare compare,
                    const RecordHead& head, const std::string& name) {
    ASSERT_EQ(archive.patterns.size(), want.size());
    const bool deep = bitsOf(compare) > 8;
    for (std::size_t n = 0; n < want.size(); ++n) {
        SCOPED_TRACE("pattern " + std::to_string(n));
        const DecodedPattern& got = archive.patterns[n];
        expectPattern(got, want[n], compare, head, archive);
        EXPECT_EQ(got.offsetX, head.offsetX);
        EXPECT_EQ(got.offsetY, head.offsetY);
        EXPECT_EQ(got.divHeight, head.divHeight == 0 ? want[n].height : head.divHeight);
        // An 8-bit image names its first pattern only, a deeper one every pattern.
        EXPECT_EQ(got.hasName, deep || n == 0);
        if (got.hasName) {
            EXPECT_EQ(got.name, name);
        }
        if (deep) {
            EXPECT_EQ(got.keyColor,
                      (std::array<std::uint8_t, 3>{head.keyColor.blue, head.keyColor.green, head.keyColor.red}));
        }
    }
}

// Runs zem on `settings` in `dir` and opens its archive.
void convert(const TempDir& dir, const std::string& settings, ArchiveContents& archive) {
    writeText(dir / "set.txt", settings);
    const RunResult r = runZemBinary(dir.path(), {"-v0", "set.txt"});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    ASSERT_TRUE(soundArchiveFile(dir / "set.ZEM", &archive));
}

// ---------------------------------------------------------------- bitmaps

struct BitmapCase {
    const char* what;
    SourceImage source;
    std::string statements;  // the lines before the image line "img.bmp"
    Grid grid;
    Compare compare;
    std::optional<std::uint32_t> transparentEntry;  // the source entry that must come back transparent
    RecordHead head;
};

std::vector<BitmapCase> bitmapCases() {
    std::vector<BitmapCase> cases;
    const std::vector<Color> plain40 = plainColors(40);
    const std::vector<Color> cube20 = cubeColors(20);
    const std::vector<Color> deep16 = colors16(16);
    const std::vector<Color> plain30 = plainColors(30);

    // Indexed, remapped through the registry.
    cases.push_back({"1-bit remapped, index 0 transparent",
                     layoutImage(1, plainColors(2), 0),
                     "*0\n%4,3\n",
                     Grid{1, 4, 3},
                     Compare::Remapped,
                     0,
                     {}});
    cases.push_back({"1-bit remapped, no transparent index",
                     layoutImage(1, plainColors(2), 0),
                     "*-1\n%4,3\n",
                     Grid{1, 4, 3},
                     Compare::Remapped,
                     std::nullopt,
                     {}});
    cases.push_back({"4-bit remapped, gaps, index 5 transparent",
                     layoutImage(4, plainColors(16), 5),
                     "*5\n%3+1,2+1\n",
                     Grid{1, 3, 2, 0, 0, 1, 1},
                     Compare::Remapped,
                     5,
                     {}});
    cases.push_back({"8-bit remapped, key by color, zoom 2",
                     layoutImage(8, plain40, 7),
                     keyColorLine(plain40[7]) + "*Zoom 2\n%8,6\n",
                     Grid{2, 8, 6},
                     Compare::Remapped,
                     7,
                     {}});
    cases.push_back({"8-bit remapped, transparent index the image does not use",
                     layoutImage(8, plain40, 7),
                     "*200\n%5\n",
                     Grid{1, 5, 5},
                     Compare::Remapped,
                     std::nullopt,
                     {}});
    cases.push_back({"8-bit remapped, divisions, offsets and division height", layoutImage(8, plain40, 0),
                     "*0\n%/3,/2\n*Offset -3,4\n*Div 2\n", Grid{1, 0, 0, 3, 2}, Compare::Remapped, 0,
                     placed(-3, 4, 2)});

    // Indexed, raw indices.
    cases.push_back({"4-bit raw, divisions, index 5 transparent",
                     layoutImage(4, plainColors(16), 5),
                     "*R\n*5\n%/3,/2\n",
                     Grid{1, 0, 0, 3, 2},
                     Compare::Raw,
                     5,
                     {}});
    cases.push_back({"4-bit raw, no transparent index",
                     layoutImage(4, plainColors(16), 5),
                     "*R\n*-1\n%4\n",
                     Grid{1, 4, 4},
                     Compare::Raw,
                     std::nullopt,
                     {}});
    cases.push_back({"8-bit raw, zoom 2, gaps, offsets and division", layoutImage(8, plain40, 7),
                     "*R\n*7\n*Zoom 2\n%6+2,4+1\n*Offset 2,-5\n*Div 2\n", Grid{2, 6, 4, 0, 0, 2, 1}, Compare::Raw, 7,
                     placed(2, -5, 2)});
    cases.push_back({"8-bit raw, key by color",
                     layoutImage(8, plain40, 12),
                     "*R\n" + keyColorLine(plain40[12]) + "%4,3\n",
                     Grid{1, 4, 3},
                     Compare::Raw,
                     12,
                     {}});
    cases.push_back({"1-bit raw, index 1 transparent",
                     layoutImage(1, plainColors(2), 1),
                     "*R\n*1\n%4,3\n",
                     Grid{1, 4, 3},
                     Compare::Raw,
                     1,
                     {}});

    // Halftone: the dither of cube colors gives the colors back.
    cases.push_back({"halftone, 8-bit indexed, index 3 transparent",
                     layoutImage(8, cube20, 3),
                     "*Halftone\n*3\n%4,3\n",
                     Grid{1, 4, 3},
                     Compare::Halftone,
                     3,
                     {}});
    cases.push_back({"halftone, 4-bit indexed, no transparent index",
                     layoutImage(4, cubeColors(16), 3),
                     "*Halftone\n*-1\n%/2,/3\n",
                     Grid{1, 0, 0, 2, 3},
                     Compare::Halftone,
                     std::nullopt,
                     {}});
    cases.push_back({"halftone, 24-bit, key color present, zoom 2 and gaps",
                     layoutImage(24, cubeColors(12), 4),
                     "*Halftone\n" + keyColorLine(cubeColors(12)[4]) + "*Zoom 2\n%7+1,5+1\n",
                     Grid{2, 7, 5, 0, 0, 1, 1},
                     Compare::Halftone,
                     4,
                     {}});
    cases.push_back({"halftone, 24-bit, key color absent",
                     layoutImage(24, cubeColors(12), 4),
                     "*Halftone\n*[1,2,3]\n%4,3\n",
                     Grid{1, 4, 3},
                     Compare::Halftone,
                     std::nullopt,
                     {}});

    // Direct color.
    const Color absent{1, 2, 3};
    cases.push_back({"16-bit, 24-bit file, key color present", layoutImage(24, colors16(12), 2),
                     "*BPP 16\n" + keyColorLine(colors16(12)[2]) + "%4,3\n", Grid{1, 4, 3}, Compare::Direct16, 2,
                     keyed(colors16(12)[2])});
    cases.push_back({"16-bit, 24-bit file, key color absent", layoutImage(24, colors16(12), 2),
                     "*BPP 16\n*[1,2,3]\n%/3,/3\n", Grid{1, 0, 0, 3, 3}, Compare::Direct16, std::nullopt,
                     keyed(absent)});
    cases.push_back({"16-bit, 4-bit file, key color present, zoom 2", layoutImage(4, deep16, 9),
                     "*BPP 16\n" + keyColorLine(deep16[9]) + "*Zoom 2\n%8,6\n", Grid{2, 8, 6}, Compare::Direct16, 9,
                     keyed(deep16[9])});
    cases.push_back({"24-bit, key color present, zoom 2 and gaps", layoutImage(24, plain30, 11),
                     "*BPP 24\n" + keyColorLine(plain30[11]) + "*Zoom 2\n%6+2,4+1\n", Grid{2, 6, 4, 0, 0, 2, 1},
                     Compare::Direct24, 11, keyed(plain30[11])});
    cases.push_back({"24-bit, key color absent", layoutImage(24, plain30, 11), "*BPP 24\n*[1,2,3]\n%4,3\n",
                     Grid{1, 4, 3}, Compare::Direct24, std::nullopt, keyed(absent)});
    cases.push_back({"32-bit, key color present, divisions, offsets and division", layoutImage(24, plain30, 11),
                     "*BPP 32\n" + keyColorLine(plain30[11]) + "%/3,/2\n*Offset 5,-6\n*Div 3\n", Grid{1, 0, 0, 3, 2},
                     Compare::Direct32, 11, placed(5, -6, 3, plain30[11])});
    cases.push_back({"32-bit, 8-bit file, key color absent", layoutImage(8, plain40, 0), "*BPP 32\n*[1,2,3]\n%5,3\n",
                     Grid{1, 5, 3}, Compare::Direct32, std::nullopt, keyed(absent)});
    cases.push_back({"32-bit, 1-bit file, key color present", layoutImage(1, plainColors(2), 1),
                     "*BPP 32\n" + keyColorLine(plainColors(2)[1]) + "%4,3\n", Grid{1, 4, 3}, Compare::Direct32, 1,
                     keyed(plainColors(2)[1])});
    SourceImage topDown = layoutImage(8, plain40, 7);
    topDown.topDown = true;
    cases.push_back(
        {"8-bit raw, rows stored top row first", topDown, "*R\n*7\n%4,3\n", Grid{1, 4, 3}, Compare::Raw, 7, {}});
    cases.push_back({"8-bit remapped, 200 colors, 16 pixels wide",
                     layoutImage(8, manyColors(200), 100, 16, 15),
                     "*100\n%/4,/3\n",
                     Grid{1, 0, 0, 4, 3},
                     Compare::Remapped,
                     100,
                     {}});
    cases.push_back({"halftone, 24-bit, zoom 3, divisions with a remainder",
                     layoutImage(24, cubeColors(30), 6),
                     "*Halftone\n" + keyColorLine(cubeColors(30)[6]) + "*Zoom 3\n%/5,/4\n",
                     Grid{3, 0, 0, 5, 4},
                     Compare::Halftone,
                     6,
                     {}});
    cases.push_back({"halftone, 1-bit indexed, index 1 transparent",
                     layoutImage(1, cubeColors(2), 1),
                     "*Halftone\n*1\n%4,3\n",
                     Grid{1, 4, 3},
                     Compare::Halftone,
                     1,
                     {}});

    // At 16, 24 and 32 bits a key given by index is compared with whole pixel values.
    // The start key, index 245, is the 16-bit word of (0, 56, 168): those pixels are
    // transparent although no statement named a color.
    std::vector<Color> with245 = colors16(12);
    with245[2] = {0, 56, 168};
    cases.push_back({"16-bit, the start key 245 is a whole pixel value", layoutImage(24, with245, 2), "*BPP 16\n%4,3\n",
                     Grid{1, 4, 3}, Compare::Direct16, 2, fixedTcolor(245)});
    // A key index that no whole pixel value equals marks nothing, yet every record
    // carries it, as in halftone mode.
    cases.push_back({"24-bit from a 4-bit file, key by index marks nothing", layoutImage(4, plainColors(16), 5),
                     "*BPP 24\n*5\n%4,3\n", Grid{1, 4, 3}, Compare::Direct24, std::nullopt, fixedTcolor(5)});
    return cases;
}

TEST(RoundTrip, EveryBitmapCellComesBackFromTheArchive) {
    for (const BitmapCase& c : bitmapCases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeBmp(dir / "img.bmp", c.source.fixture());
        ArchiveContents archive;
        convert(dir, c.statements + "img.bmp\n", archive);
        const std::vector<ExpectedPattern> want = expectedCells(c.source, c.grid, c.transparentEntry);
        ASSERT_FALSE(want.empty());
        expectPatterns(archive, want, c.compare, c.head, "img");
    }
}

// The same pictures as PNG files (every other one interlaced) come back the same way.
TEST(RoundTrip, EveryPngCellComesBackFromTheArchive) {
    bool interlaced = false;
    for (const BitmapCase& c : bitmapCases()) {
        SCOPED_TRACE(c.what);
        interlaced = !interlaced;
        TempDir dir;
        writePng(dir / "img.png", c.source.pngFixture(interlaced));
        ArchiveContents archive;
        convert(dir, c.statements + "img.png\n", archive);
        const std::vector<ExpectedPattern> want = expectedCells(c.source, c.grid, c.transparentEntry);
        ASSERT_FALSE(want.empty());
        expectPatterns(archive, want, c.compare, c.head, "img");
    }
}

// The cases above cover both encodings: some cells with transparent pixels, some without.
TEST(RoundTrip, CasesHoldRunCodedAndPlainCells) {
    for (const BitmapCase& c : bitmapCases()) {
        if (!c.transparentEntry) {
            continue;
        }
        SCOPED_TRACE(c.what);
        bool runCoded = false;
        bool plain = false;
        for (const ExpectedPattern& p : expectedCells(c.source, c.grid, c.transparentEntry)) {
            bool any = false;
            for (const SourcePixel& px : p.pixels) {
                any = any || px.transparent;
            }
            (any ? runCoded : plain) = true;
        }
        EXPECT_TRUE(runCoded);
        EXPECT_TRUE(plain);
    }
}

// ---------------------------------------------------------------- fonts

struct FontCase {
    const char* what;
    BfntFixture font;
    std::vector<Color> colors;  // the font's colors (its palette, or black and white)
    std::string statements;     // the lines before the image line "font.fnt"
    std::uint32_t zoom;
    Compare compare;
    std::uint32_t transparentValue;
    RecordHead head;
};

// Characters of `count` codes, width x height, over `colorCount` values: the first and
// last characters hold the transparent value in places, the ones between hold none.
BfntFixture fontOf(std::uint8_t colorByte, std::uint32_t colorCount, std::uint32_t transparent,
                   const std::vector<Color>& palette, std::uint16_t width = 5, std::uint16_t height = 4,
                   std::uint16_t count = 3) {
    BfntFixture font;
    font.colorByte = colorByte;
    font.width = width;
    font.height = height;
    font.firstCode = 48;
    font.lastCode = static_cast<std::uint16_t>(48 + count - 1);
    for (const Color& c : palette) {
        font.palette.push_back({c.red, c.green, c.blue});
    }
    if (transparent != 0) {
        font.records = {transparentRecord(transparent)};
    }
    std::vector<std::uint8_t> others;
    for (std::uint32_t v = 0; v < colorCount; ++v) {
        if (v != transparent) {
            others.push_back(static_cast<std::uint8_t>(v));
        }
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        const bool holes = k == 0 || k + 1 == count;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const bool hole = holes && ((x + y + k) % 3 == 0 || (k > 0 && y == 0));
                font.pixels.push_back(hole ? static_cast<std::uint8_t>(transparent)
                                           : others[(x + 2 * y + 3 * k) % others.size()]);
            }
        }
    }
    return font;
}

std::vector<ExpectedPattern> expectedCharacters(const FontCase& c) {
    std::vector<ExpectedPattern> out;
    const std::uint32_t count = c.font.lastCode - c.font.firstCode + 1U;
    const std::uint32_t width = c.font.width;
    const std::uint32_t height = c.font.height;
    for (std::uint32_t k = 0; k < count; ++k) {
        ExpectedPattern p;
        p.width = width * c.zoom;
        p.height = height * c.zoom;
        for (std::uint32_t y = 0; y < p.height; ++y) {
            for (std::uint32_t x = 0; x < p.width; ++x) {
                const std::uint32_t v = c.font.pixels[(k * height + y / c.zoom) * width + x / c.zoom];
                const Color color = v < c.colors.size() ? c.colors[v] : Color{};
                p.pixels.push_back({v, color, v == c.transparentValue});
                p.imageHasTransparent = p.imageHasTransparent || v == c.transparentValue;
            }
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<FontCase> fontCases() {
    const std::vector<Color> plain16 = plainColors(16);
    const std::vector<Color> cube16 = cubeColors(16);
    const std::vector<Color> plain8 = plainColors(8);
    const std::vector<Color> blackWhite = {{0, 0, 0}, {255, 255, 255}};
    std::vector<Color> rawColors(256);  // a 256-color font without palette has no colors
    return {
        {"16 colors remapped, value 5 transparent",
         fontOf(3, 16, 5, plain16),
         plain16,
         "",
         1,
         Compare::Remapped,
         5,
         {}},
        {"16 colors raw", fontOf(3, 16, 5, plain16), plain16, "*R\n", 1, Compare::Raw, 5, {}},
        {"16 cube colors halftone", fontOf(3, 16, 5, cube16), cube16, "*Halftone\n", 1, Compare::Halftone, 5, {}},
        {"8 colors remapped, offsets", fontOf(2, 8, 6, plain8), plain8, "*Offset -1,7\n", 1, Compare::Remapped, 6,
         placed(-1, 7, 0)},
        {"2 colors without palette, black transparent",
         fontOf(0, 2, 0, {}),
         blackWhite,
         "",
         1,
         Compare::Remapped,
         0,
         {}},
        {"4 colors without palette, raw at zoom 2", fontOf(1, 4, 2, {}), {}, "*R\n*Zoom 2\n", 2, Compare::Raw, 2, {}},
        {"256 colors without palette, raw, value 200 transparent",
         fontOf(7, 256, 200, {}, 9, 3),
         rawColors,
         "*R\n",
         1,
         Compare::Raw,
         200,
         {}},
    };
}

TEST(RoundTrip, EveryFontCharacterComesBackFromTheArchive) {
    for (const FontCase& c : fontCases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeBytes(dir / "font.fnt", buildBfnt(c.font));
        ArchiveContents archive;
        convert(dir, c.statements + "font.fnt\n", archive);
        // Only the first character carries the name: the path as written.
        expectPatterns(archive, expectedCharacters(c), c.compare, c.head, "font.fnt");
    }
}

}  // namespace
}  // namespace zem::test
