// The BMP reader, run in-process on fixture files: the header checks in their order,
// opening, and the sizes a file cannot hold. What the shared fill makes of the rows
// is tested in fill_test.cpp.
#include "readers/bmp_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "messages/sjis_messages.hpp"
#include "readers/bmp_header.hpp"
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
using test::rowFromTop;
using test::sampleColors;
using test::sjisText;
using test::trueColor;

// ----------------------------------------------------------------- header checks

TEST(BmpReader, HeaderChecksInTheirOrder) {
    // Each row edits a fixture that would otherwise load, so the expected message can come only
    // from the fields its lambda sets. The lambdas capture nothing, which is what lets them
    // convert to a plain function pointer. `converting` is copied into `options.halftone` below;
    // it changes the outcome for 24-bit files, which are refused for their colors in indexed mode
    // and get as far as the compression check when converting.
    struct Case {
        const char* what;
        void (*change)(BmpFixture&);
        bool converting;
        std::string message;
    };
    const std::string invalid = sjisText(msg::BmpInvalid);
    const std::string colors = sjisText(msg::UnsupportedColors);
    const std::string compressed = sjisText(msg::BmpCompressed);
    // The truncated rows stop one byte short of a full header: the file header is 14 bytes, so 13
    // fails, and with the 40-byte info header 54 are needed, so 53 fails. Rows that set two faults
    // pin the order. Header size 39 with planes 2 must report the header, and planes 0 with
    // compression 1 must report the colors.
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
        // A new harness for each row keeps `messages` down to what this one load wrote. The
        // comparison is with the whole text, so a second line or a leftover from another row would
        // fail it.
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

// Runs the check function on a header struct with no file behind it, so accepted headers can be
// tested as well as refused ones. The starting header has height -2, so the "as made" row also
// shows that a negative height is valid while 0 is not.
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
        // Works on a copy, since a change made to `good` itself would carry over into the later
        // rows and into the table-entry checks after the loop.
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
        // The count comes from the bit depth unless `colorsUsed` is between 1 and that full size.
        // At 4 bits the full size is 16, so 3 stays 3 and 17 becomes 16; at 1 bit a count of 0
        // means both entries. At 24 bits the answer is 0 even though the header claims 5 colors.
        BmpHeaders headers = good;
        headers.bitCount = bits;
        headers.colorsUsed = used;
        EXPECT_EQ(bmpTableEntries(headers), entries) << bits << " bits, " << used << " used";
    }
}

TEST(BmpReader, LongerHeadersAreSkippedBeforeTheColorTable) {
    // The color table starts at 14 plus the header size, so at byte 54 for size 40 and at byte 138
    // for size 124. A reader that assumed 40 would take the extra header fields for palette
    // entries, and the comparison of all 64 table bytes would fail.
    for (std::uint32_t headerSize : {40U, 52U, 108U, 124U}) {
        Harness h;
        BmpFixture f;
        f.headerSize = headerSize;
        f.bitCount = 4;
        f.width = 3;
        f.height = 1;
        f.palette = grayPalette(16);
        // One index per pixel. In the file two of them share a byte at 4 bits, but the loaded
        // block holds one byte per pixel, which is why 15 and 7 are looked for at offsets 0 and 2.
        f.pixels = {15, 0, 7};
        auto bitmap = h.load(f);
        ASSERT_TRUE(bitmap) << headerSize << h.messages;
        EXPECT_EQ(h.messages, "");
        EXPECT_EQ(static_cast<int>(bitmap->colorCount), 16);
        EXPECT_EQ(0, std::memcmp(bitmap->colors.data(), f.palette.data(), 64)) << headerSize;
        EXPECT_EQ(bitmap->block.data()[0], 15);
        EXPECT_EQ(bitmap->block.data()[2], 7);
    }
}

TEST(BmpReader, ColorsUsedSetsThePaletteCount) {
    struct Case {
        std::uint32_t colorsUsed;
        int tableEntries;  // entries the file holds
        int paletteCount;
    };
    // The row with 20 colors used matters most: a 4-bit image has at most 16 entries and the file
    // holds just 16, so trusting the header would read past the table into the pixel row. A count
    // of 0 stands for the full 16.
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
        EXPECT_EQ(static_cast<int>(bitmap->colorCount), c.paletteCount);
        // Copied byte for byte, fourth byte included.
        EXPECT_EQ(0,
                  std::memcmp(bitmap->colors.data(), f.palette.data(), 4 * static_cast<std::size_t>(c.paletteCount)));
        EXPECT_EQ(bitmap->block.size(), 4U);  // one padded row of pixels
    }
}

// ----------------------------------------------------------------- opening

TEST(BmpReader, RetriesUnderTheSettingsDirectory) {
    Harness h;
    BmpFixture f;
    f.colorsUsed = 2;
    f.palette = grayPalette(2);
    test::writeBmp(h.dir / "sprite.bmp", f);
    // The prefix is put in front of the name as it is, so it has to bring its own trailing slash;
    // `lastTried` below is the directory, that slash and the name.
    h.run.inputs.setSettingsPrefix(h.dir.path().string() + "/");
    LoadOptions options;
    // The bare name is tried before the prefixed one, so this check relies on there being no
    // sprite.bmp in the directory the tests run from.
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
    // The 250 letters, "/../" and "sprite.bmp" already come to 264 bytes before the directory is
    // counted, so the joined path is over the limit wherever the temporary directory lies.
    h.run.inputs.setSettingsPrefix(h.dir.path().string() + "/" + std::string(250, 'd') + "/../");
    EXPECT_FALSE(h.loadPath("sprite.bmp", options));
    EXPECT_EQ(h.messages, abortLine("could not open"));

    // A path longer than 255 bytes is not tried at all.
    h.messages.clear();
    h.run.inputs.setSettingsPrefix("");
    std::string longPath = h.dir.path().string() + "/";
    // Each "./" adds two bytes without changing which file the path names. From a short directory
    // the loop ends at 250 or 251 bytes, and the name brings that to 260 or 261. The file does
    // exist there, so the failure comes from the length alone.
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
    // The fixture is held by value, so the blocks below can go on changing `f` after a push
    // without altering the rows already in the list.
    struct Case {
        const char* what;
        BmpFixture fixture;
        LoadOptions options;
        const char* message;
    };
    std::vector<Case> cases;
    // A complete file of this kind takes 54 bytes of headers, 1024 of color table and 64 of
    // pixels, 1142 in all. The truncations below are counted from those parts.
    auto base = [] {
        BmpFixture f;
        f.width = 8;
        f.height = 8;
        f.palette = grayPalette(256);
        return f;
    };
    {
        BmpFixture f = base();
        // Four bytes are missing, so seven rows are whole and only the last one in the file is
        // cut. Plain, converting and zoomed loads must all notice this.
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
        // Pixels would start at byte 1088 of a file that ends at 1142, leaving 54 bytes where 64
        // are needed.
        f.dataOffset = 54 + 1024 + 10;  // pixel data offset past what the file holds
        f.truncateTo = 54 + 1024 + 64;
        cases.push_back({"bad data offset", f, {}, "Unexpect end of file."});
    }
    {
        BmpFixture f = base();
        // At one byte per pixel this is 10,000,000,000 bytes, more than 32 bits can count, and the
        // 24-bit variant needs three times that. The expected message is the one for a short file,
        // not the one for lack of memory.
        f.width = 100000;
        f.height = 100000;
        f.truncateTo = 100;
        f.palette.clear();
        cases.push_back({"100000 x 100000", f, {}, "Unexpect end of file."});
        f.bitCount = 24;
        cases.push_back({"100000 x 100000 true color", f, converting(32), "Unexpect end of file."});
        f.height = -100000;
        cases.push_back({"100000 x -100000", f, converting(8), "Unexpect end of file."});
        // The smallest 32-bit height has no positive counterpart in the same type, since
        // 2147483648 is one more than its maximum. Taking the row count from it needs a wider
        // type.
        f.height = std::numeric_limits<std::int32_t>::min();
        f.width = std::numeric_limits<std::int32_t>::max();
        cases.push_back({"largest sizes", f, converting(8), "Unexpect end of file."});
    }
    {
        BmpFixture f = base();
        f.width = 2;
        f.height = 1;
        LoadOptions options;
        // Two pixels times 2147483648 is 4294967296, which would wrap to 0 in 32 bits, so the
        // product has to be formed in a wider type for this to be seen as too large.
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

TEST(BmpReader, TrueColorHeaderMaySkipPastTheEnd) {
    // The header size reaches beyond the file; a true-color file reads no table, and
    // its pixels lie at the data offset.
    BmpFixture f = trueColor(2, 1, {0x010203, 0x040506});
    // Setting the data offset explicitly ties the pixels to byte 54, so the header size patched in
    // afterwards has no say in where they are read.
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
    // Each color is stored blue first, so 0x010203 becomes 3, 2, 1. Two pixels take 6 bytes, and
    // the row is padded with zeros to 8.
    EXPECT_EQ(Bytes(bitmap->block.data(), bitmap->block.data() + 8), (Bytes{3, 2, 1, 6, 5, 4, 0, 0}));

    // An indexed file with the same header size has its table beyond the end.
    BmpFixture g;
    g.palette = grayPalette(256);
    Bytes indexed = test::makeBmp(g);
    // Only the third byte of the little-endian size is set, which adds 65536 to what the lower
    // bytes already hold. That is enough to put the table far beyond this small file.
    indexed[16] = 0x01;
    test::writeBytes(h.dir / "skip8.bmp", indexed);
    options.depth = 8;
    EXPECT_FALSE(h.loadPath((h.dir / "skip8.bmp").string(), options));
    // The harness is the one from the first load, so this also requires that the successful load
    // wrote no message.
    EXPECT_EQ(h.messages, abortLine("Unexpect end of file."));
}

}  // namespace
}  // namespace zem
