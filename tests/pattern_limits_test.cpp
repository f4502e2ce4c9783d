// The limits of the archive format that an image's size and the statements decide:
// checked on their own, and in whole runs before the image is allocated or decoded.
#include "archive/pattern_limits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_block.hpp"
#include "support/bfnt_fixture.hpp"
#include "support/bmp_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kLargest32 = std::numeric_limits<std::uint32_t>::max();

CellGeometry cells(std::uint32_t width, std::uint32_t height) {
    CellGeometry geometry;
    geometry.cellWidth = width;
    geometry.cellHeight = height;
    return geometry;
}

CellGeometry divisions(std::uint32_t across, std::uint32_t down) {
    CellGeometry geometry;
    geometry.divisionsX = across;
    geometry.divisionsY = down;
    return geometry;
}

struct LimitCase {
    const char* what;
    std::int32_t patternsBefore;
    CellGeometry geometry;
    std::int32_t bitsPerPixel;
    PlannedCut planned;
    std::optional<MessageId> failure;  // nothing: the images fit
};

TEST(PatternLimits, SizesAndCountsAreCheckedAsTheCutterWould) {
    const std::vector<LimitCase> cases = {
        {"a sheet of 256 cells", 0, cells(16, 16), 8, {256, 256, 1}, std::nullopt},
        {"the last pattern number", 65535 - 256, cells(16, 16), 8, {256, 256, 1}, std::nullopt},
        {"one pattern past it", 65535 - 255, cells(16, 16), 8, {256, 256, 1}, msg::TooManyPatterns},
        {"no number left", 65535, CellGeometry{}, 8, {1, 1, 1}, msg::TooManyPatterns},
        {"20000 x 20000 cut 16 x 16", 0, cells(16, 16), 8, {20000, 20000, 1}, msg::TooManyPatterns},
        {"8-bit row of 65532 bytes", 0, CellGeometry{}, 8, {65528, 1, 1}, std::nullopt},
        {"8-bit row of 65536 bytes", 0, CellGeometry{}, 8, {65529, 1, 1}, msg::PatternTooLarge},
        {"32-bit row of 65532 bytes", 0, CellGeometry{}, 32, {16382, 1, 1}, std::nullopt},
        {"32-bit row of 65536 bytes", 0, CellGeometry{}, 32, {16383, 1, 1}, msg::PatternTooLarge},
        {"65535 rows", 0, CellGeometry{}, 8, {1, 65535, 1}, std::nullopt},
        {"65536 rows", 0, CellGeometry{}, 8, {1, 65536, 1}, msg::PatternTooLarge},
        {"65536 x 65536, one whole cell", 0, CellGeometry{}, 8, {65536, 65536, 1}, msg::PatternTooLarge},
        {"halves of a 131072-pixel width", 0, divisions(2, 1), 8, {131072, 1, 1}, msg::PatternTooLarge},
        {"a cell larger than the image gives no pattern", 65535, cells(70000, 70000), 8, {100, 100, 1}, std::nullopt},
        {"more divisions than pixels give no pattern", 65535, divisions(300, 1), 8, {200, 200, 1}, std::nullopt},
        {"largest sides, 1-pixel cells: no overflow",
         0,
         cells(1, 1),
         8,
         {kLargest32, kLargest32, 1},
         msg::TooManyPatterns},
        {"largest sides, one cell", 0, CellGeometry{}, 8, {kLargest32, kLargest32, 1}, msg::PatternTooLarge},
        {"65535 characters", 0, CellGeometry{}, 8, {8, 8, 65535}, std::nullopt},
        {"65536 characters", 0, CellGeometry{}, 8, {8, 8, 65536}, msg::TooManyPatterns},
        {"characters after 100 patterns", 100, CellGeometry{}, 8, {8, 8, 65436}, msg::TooManyPatterns},
        // The first character fails on its size before a later one runs out of numbers.
        {"65536 characters too wide", 0, CellGeometry{}, 8, {70000, 8, 65536}, msg::PatternTooLarge},
        {"no number for the first character", 65535, CellGeometry{}, 8, {70000, 8, 2}, msg::TooManyPatterns},
        {"no characters", 65535, CellGeometry{}, 8, {70000, 8, 0}, std::nullopt},
        {"a depth the archive does not store", 0, CellGeometry{}, 12, {1, 1, 1}, msg::UnsupportedDepth},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunCounters counters;
        counters.patternTotal = c.patternsBefore;
        ImageParams params;
        params.geometry = c.geometry;
        params.bitsPerPixel = c.bitsPerPixel;
        const Status status = checkPatternLimits(counters, params, c.planned);
        if (c.failure) {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.message(), *c.failure);
        } else {
            EXPECT_TRUE(status) << sjisText(status);
        }
    }
}

// ---- whole runs under a small address space ---------------------------------------------

// The address space the program runs in: a small conversion fits it easily, the image of
// every case below does not, so a run that allocated the image would fail as out of
// memory instead of with the limit's line.
constexpr std::uint64_t kAddressLimit = std::uint64_t{256} << 20U;

Bytes tinyBmp(std::uint16_t bitCount, std::int32_t width, std::int32_t height) {
    BmpFixture bmp;
    bmp.bitCount = bitCount;
    bmp.width = width;
    bmp.height = height;
    if (bitCount <= 8) {
        bmp.palette = {bgr(0, 0, 0), bgr(255, 255, 255)};
        bmp.colorsUsed = 2;
    }
    return makeBmp(bmp);
}

// A 1 x 1 PNG of one palette entry.
Bytes onePixelPng() {
    PngFixture png;
    png.palette = {{0, 0, 0}};
    return makePng(png);
}

// A font of every 16-bit code (65536 characters of 8 x 8 pixels at 1 bit), or of its
// first `stored` characters when the file is cut short. Every pixel is of the
// transparent value 0, so the records stay small and only the pattern count runs out.
Bytes everyCodeFont(std::size_t stored = 65536) {
    BfntFixture font;
    font.width = 8;
    font.height = 8;
    font.firstCode = 0;
    font.lastCode = 65535;
    font.pixels.assign(stored * 64, 0);
    return buildBfnt(font);
}

struct AllocationCase {
    const char* what;
    std::string file;
    Bytes bytes;
    std::string settings;
    std::uint64_t imageBytes;  // what the image would take at once
    std::string output;        // all of standard output at -v0
};

TEST(PatternLimitsInRuns, ImagesBeyondTheFormatFailBeforeTheyAreAllocated) {
    const std::string tooLarge = abortLine(msg::PatternTooLarge);
    const std::string tooMany = abortLine(msg::TooManyPatterns);
    const std::vector<AllocationCase> cases = {
        {"1 x 1 PNG at *Zoom 65536", "a.png", onePixelPng(), "*Zoom 65536\na.png*\n", std::uint64_t{1} << 32U,
         tooLarge},
        {"65536-character font at *Zoom 200", "f.fnt", everyCodeFont(), "*Zoom 200\nf.fnt*\n", 1600 * 1600, tooMany},
        {"65536-character font at *Zoom 2048", "f.fnt", everyCodeFont(), "*Zoom 2048\nf.fnt*\n",
         std::uint64_t{1} << 28U, tooMany},
        {"20000 x 20000 grey PNG cut %16", "g.png", makeBlankPng(20000, 20000, 0, 1), "%16\ng.png*\n",
         std::uint64_t{20000} * 20000, tooMany},
        {"4 x 1 1-bit BMP at *Zoom 20000: only the product passes 65535", "a.bmp", tinyBmp(1, 4, 1),
         "*Zoom 20000\na.bmp*\n", std::uint64_t{80000} * 20000, tooLarge},
        {"top-down 2 x 2 8-bit BMP at *Zoom 16384 cut %1", "a.bmp", tinyBmp(8, 2, -2), "*Zoom 16384\n%1\na.bmp*\n",
         std::uint64_t{1} << 30U, tooMany},
        {"24-bit BMP at *BPP 32 *Zoom 16384: rows of 65540 bytes", "a.bmp", tinyBmp(24, 1, 1),
         "*BPP 32\n*Zoom 16384\na.bmp*\n", std::uint64_t{1} << 30U, tooLarge},
    };
    const std::uint64_t budget = physicalMemoryBytes();
    std::vector<std::string> skipped;
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.imageBytes + (std::uint64_t{1} << 20U) > budget) {
            skipped.emplace_back(c.what);  // the budget refuses it first, as out of memory
            continue;
        }
        TempDir dir;
        writeBytes(dir / c.file, c.bytes);
        writeText(dir / "set.txt", c.settings);
        const RunResult r = runWithAddressLimit(dir.path(), ZEM_BINARY, {"-v0", "set.txt"}, kAddressLimit);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.output, c.output);
        EXPECT_FALSE(fs::exists(dir / "set.ZEM"));
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped.size() << " image(s) beyond this host's memory, first: " << skipped.front();
    }
}

// The address limit lets an ordinary run through, so the failures above are the
// limits' own.
TEST(PatternLimitsInRuns, AnOrdinaryRunFitsTheAddressLimit) {
    TempDir dir;
    writeBytes(dir / "a.bmp", tinyBmp(8, 16, 8));
    writeText(dir / "set.txt", "*Zoom 64\n%64\na.bmp*\n");  // 1024 x 512, 128 cells
    const RunResult r = runWithAddressLimit(dir.path(), ZEM_BINARY, {"-v0", "set.txt"}, kAddressLimit);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(r.output.rfind("\r\nTotal 128 patterns\r\n", 0), 0U) << r.output;
}

// The patterns of earlier images count: 65280 are written, the next image would add 256.
TEST(PatternLimitsInRuns, PatternsAlreadyWrittenCount) {
    TempDir dir;
    writeBytes(dir / "many.bmp", makeBmp8(256, 255, 1, {0, 0, 0, 0, 255, 255, 255, 0}));
    writeBytes(dir / "a.bmp", tinyBmp(8, 1, 1));
    writeText(dir / "set.txt", "%1\nmany.bmp*\n*Zoom 16384\n%1024\na.bmp*\n");
    const RunResult r = runWithAddressLimit(dir.path(), ZEM_BINARY, {"-v0", "set.txt"}, kAddressLimit);
    EXPECT_EQ(r.exitStatus, 1);
    const std::string failure = abortLine(msg::TooManyPatterns);
    EXPECT_EQ(r.output.substr(0, failure.size()), failure);
    EXPECT_EQ(r.output.find("\r\nTotal 65280 patterns\r\n"), failure.size()) << r.output;
}

// A font is measured by the characters its file holds: one cut short after three
// characters fails where its rows end, as before, not on the count its header claims.
TEST(PatternLimitsInRuns, AFontCutShortEndsWhereItsRowsEnd) {
    TempDir dir;
    writeBytes(dir / "f.fnt", everyCodeFont(3));
    writeText(dir / "set.txt", "f.fnt*\n");
    const RunResult r = runZemBinary(dir.path(), {"-v0", "set.txt"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, crlf("? fread(3:0)\n") + abortLine(msg::UnexpectedEnd) +
                            crlf("\nTotal 3 patterns\n      20 colors\n      144 bytes on memory\n"));
}

}  // namespace
}  // namespace zem::test
