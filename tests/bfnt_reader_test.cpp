// The BFNT+ file layer: header, extension chain, palette, packed rows and the row
// reader's clipping, counters and diagnostics.
#include "readers/bfnt_reader.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

#include "messages/message_sink.hpp"
#include "platform/text_writer.hpp"
#include "support/bfnt_fixture.hpp"
#include "support/test_support.hpp"

using namespace zem;
using namespace zem::test;

namespace {

// An anonymous temporary file holding `bytes`, positioned at `position`.
struct TempStream {
    // A failed tmpfile leaves the stream null, and each later use checks for that. The seek after
    // the write is required: the C library forbids reading straight after writing on the same
    // stream, and it also sets where the font is expected to start.
    explicit TempStream(const Bytes& bytes, long position = 0) : stream(std::tmpfile()) {
        if (stream != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), stream);
            std::fseek(stream, position, SEEK_SET);
        }
    }
    ~TempStream() {
        if (stream != nullptr) {
            std::fclose(stream);
        }
    }
    TempStream(const TempStream&) = delete;
    TempStream& operator=(const TempStream&) = delete;
    // Hands the stream to an image that took it over.
    BfntHandle open(std::string_view mode = "rb") {
        // Ownership moves only on success. The pointer is then cleared so the destructor does not
        // close the file a second time; after a refusal it stays here, which lets the tests
        // inspect the position and still closes the file at the end.
        BfntHandle image = bfntOpen(stream, mode);
        if (image) {
            stream = nullptr;
        }
        return image;
    }
    std::FILE* stream;
};

// Reads every row of the image with the whole width; the values of all rows.
std::vector<std::uint8_t> readAllRows(BfntImage& image, MessageSink& messages) {
    std::vector<std::uint8_t> values;
    std::vector<std::uint8_t> row(image.width());
    while (!bfntAtEnd(image)) {
        const int got = bfntReadRow(image, messages, row.data(), 0, image.width());
        EXPECT_EQ(got, image.width());
        // A refused or failed read leaves the row and code counters where they were, so bfntAtEnd
        // would stay false and the loop would spin forever without this break.
        if (got != image.width()) {
            break;
        }
        values.insert(values.end(), row.begin(), row.end());
    }
    return values;
}

// The two XOR masks make the three channels of an entry differ from each other for every i, so
// swapped channels show up in a comparison. For i = 1 the entry is red 0x01, green 0x54, blue
// 0xAB.
BfntColor colorOf(unsigned i) {
    return BfntColor{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i ^ 0x55U),
                     static_cast<std::uint8_t>(i ^ 0xAAU)};
}

// The palette as the image holds it: blue, green, red, 0 per entry.
Bytes paletteInMemory(const std::vector<BfntColor>& colors) {
    Bytes out;
    for (const BfntColor& color : colors) {
        out.insert(out.end(), {color.blue, color.green, color.red, 0});
    }
    return out;
}

std::vector<BfntColor> testColors(unsigned count) {
    std::vector<BfntColor> colors;
    for (unsigned i = 0; i < count; ++i) {
        colors.push_back(colorOf(i));
    }
    return colors;
}

// One packing case: `written` is a row of pixel values as put into the file, `expected` the same
// row after the reader has masked it. They differ only where a stored field is wider than the
// color count needs.
struct DepthCase {
    const char* label;
    // The color count is 2 shifted left by this value: 0 gives 2 colors, 3 gives 16, 7 gives 256.
    std::uint8_t colorByte;
    unsigned paletteEntries;  // 0: no palette in the file
    std::vector<std::uint8_t> written;
    std::int32_t colorCount;
    std::vector<std::uint8_t> expected;
};

}  // namespace

TEST(BfntFile, RowsArePackedAndMaskedByColorCount) {
    // Widths of 10 one-bit, 7 two-bit and 5 four-bit pixels leave the last byte of a row partly
    // filled, so unpacking must restart at each row. Masking keeps the value below the color
    // count: with 8 colors 0xF & 7 is 7 and 0x8 & 7 is 0; with 32 colors 0xFF & 31 is 31.
    const std::vector<DepthCase> cases = {
        {"2 colors", 0, 0, {1, 0, 1, 1, 0, 0, 0, 1, 1, 0}, 2, {1, 0, 1, 1, 0, 0, 0, 1, 1, 0}},
        {"4 colors", 1, 0, {0, 1, 2, 3, 3, 2, 1}, 4, {0, 1, 2, 3, 3, 2, 1}},
        {"8 colors mask the top bit", 2, 0, {0xF, 0x8, 0x5, 0x7, 0xE}, 8, {7, 0, 5, 7, 6}},
        {"16 colors", 3, 16, {0xF, 0x0, 0xA, 0x5, 0x1}, 16, {15, 0, 10, 5, 1}},
        {"32 colors mask 8-bit fields", 4, 0, {0xFF, 0x20, 0x1F}, 32, {31, 0, 31}},
        {"256 colors", 7, 256, {200, 255, 0, 17}, 256, {200, 255, 0, 17}},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.label);
        BfntFixture font;
        font.colorByte = c.colorByte;
        font.width = static_cast<std::uint16_t>(c.written.size());
        font.height = 2;
        font.firstCode = 65;
        font.lastCode = 66;
        font.palette = testColors(c.paletteEntries);
        // Codes 65 and 66 at height 2 make four rows, all alike, so a drift from one row to the
        // next changes the values read.
        for (int row = 0; row < 4; ++row) {
            font.pixels.insert(font.pixels.end(), c.written.begin(), c.written.end());
        }
        TempStream file(buildBfnt(font));
        BfntHandle image = file.open();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->colorCount, c.colorCount);
        EXPECT_EQ(image->currentCode, 65);
        EXPECT_EQ(image->currentRow, 0);
        if (c.paletteEntries > 0) {
            EXPECT_EQ(image->palette, paletteInMemory(font.palette));
        }

        std::string out;
        TextWriter consoleWriter(&out);
        MessageSink messages(consoleWriter);
        std::vector<std::uint8_t> expected;
        for (int row = 0; row < 4; ++row) {
            expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        }
        EXPECT_EQ(readAllRows(*image, messages), expected);
        EXPECT_EQ(out, "");
        EXPECT_TRUE(bfntAtEnd(*image));
    }
}

TEST(BfntFile, PaletteIsStoredBlueRedGreen) {
    BfntFixture font;
    font.colorByte = 1;  // 4 colors
    font.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
    // Without an extension block the palette follows the 32-byte header directly. The first color,
    // red 10, green 20, blue 30, is stored as 30, 10, 20 and held in memory as 30, 20, 10, 0:
    // green and red change places and a zero byte is added.
    const Bytes bytes = buildBfnt(font);
    // On disk: blue, red, green.
    EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.begin() + 35), (Bytes{30, 10, 20}));

    TempStream file(bytes);
    BfntHandle image = file.open();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->palette, (Bytes{30, 20, 10, 0, 60, 50, 40, 0, 90, 80, 70, 0, 3, 2, 1, 0}));
}

TEST(BfntFile, PaletteOnlyForTwoColorsWithoutOne) {
    struct Case {
        std::uint8_t colorByte;
        Bytes palette;
    };
    // A file without a palette still opens. Only the 2-color image gets a built-in one; for other
    // counts the palette stays empty, so a user of the image must be ready for that.
    const std::vector<Case> cases = {
        {0, {0, 0, 0, 0, 255, 255, 255, 0}},  // 2 colors: black and white
        {1, {}},
        {2, {}},
        {7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.colorByte});
        BfntFixture font;
        font.colorByte = c.colorByte;
        TempStream file(buildBfnt(font));
        BfntHandle image = file.open();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->palette, c.palette);
    }
}

TEST(BfntFile, ExtensionChainGivesTheTransparentValue) {
    // `records` are well-formed entries for the fixture to lay out; `rawBlock` gives the block's
    // bytes directly, with `rawFirstLength` as the length of the first record, which sits in the
    // header and not in the block.
    struct Case {
        const char* label;
        std::vector<BfntRecord> records;
        std::optional<Bytes> rawBlock;
        std::uint16_t rawFirstLength;
        std::int32_t transparent;
    };
    // A record length counts its own two bytes, the type byte and the data: 2 + 1 + 3 = 6 for a
    // type-16 record. The value is three bytes, highest first, so 1, 2, 3 reads as 0x010203. Later
    // type-16 records override earlier ones, extra data bytes are ignored, and 0 is the result
    // when none is found.
    const std::vector<Case> cases = {
        {"no block", {}, std::nullopt, 0, 0},
        {"first record, length 6 in the header", {}, Bytes{16, 0, 0, 5}, 6, 5},
        {"later record", {{1, {9, 9}}, transparentRecord(0x010203)}, std::nullopt, 0, 0x010203},
        {"last of several counts", {transparentRecord(7), {2, {}}, transparentRecord(3)}, std::nullopt, 0, 3},
        {"other types passed over", {{3, {0, 0, 7}}, {17, {0, 0, 8}}}, std::nullopt, 0, 0},
        {"longer type-16 record", {{16, {0, 0, 9, 0xAA, 0xBB}}}, std::nullopt, 0, 9},
        {"largest transparent value", {}, Bytes{16, 0xFF, 0xFF, 0xFF}, 6, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BfntFixture font;
        font.records = c.records;
        font.rawBlock = c.rawBlock;
        font.rawFirstRecordLength = c.rawFirstLength;
        font.width = 3;
        font.height = 1;
        font.pixels = {1, 0, 1};
        TempStream file(buildBfnt(font));
        BfntHandle image = file.open();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->transparentIndex, c.transparent);
        // The stream stands at the first row, right after the block.
        std::string out;
        TextWriter consoleWriter(&out);
        MessageSink messages(consoleWriter);
        // Reading the row back proves the whole chain was consumed, including records of other
        // types and surplus data: a stream left inside the block would deliver block bytes as
        // pixels.
        EXPECT_EQ(readAllRows(*image, messages), (std::vector<std::uint8_t>{1, 0, 1}));
    }
}

TEST(BfntFile, MalformedHeadIsRefusedAndPositionRestored) {
    BfntFixture good;
    good.records = {transparentRecord(5), {2, {1, 2}}};
    good.colorByte = 3;
    good.palette = testColors(16);
    good.pixels = std::vector<std::uint8_t>(16, 1);
    const std::size_t blockEnd = 32 + 4 + 5;  // header, type-16 record rest, second record

    struct Case {
        const char* label;
        BfntFixture font;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the good font and changes one aspect, so a refusal can
    // be traced to that change.
    auto add = [&](const char* label, auto change) {
        BfntFixture font = good;
        change(font);
        cases.push_back({label, font});
    };
    add("file ends inside the header", [](BfntFixture& f) { f.truncateAt = 20; });
    add("empty file", [](BfntFixture& f) { f.truncateAt = 0; });
    add("file ends inside the extension block", [&](BfntFixture& f) { f.truncateAt = blockEnd - 1; });
    // The palette takes 16 * 3 = 48 bytes, so cutting after 47 leaves the last color one byte
    // short.
    add("file ends inside the palette", [&](BfntFixture& f) { f.truncateAt = blockEnd + 47; });
    add("more than 256 colors", [](BfntFixture& f) {
        f.colorByte = 8;
        f.palette.clear();
    });
    // 2 shifted by 127 does not fit an integer, so this field has to be rejected by range and not
    // by looking at the computed count.
    add("bits field 0x7F", [](BfntFixture& f) {
        f.colorByte = 0x7F;
        f.palette.clear();
    });
    // A length of 0 cannot even cover the length field itself, and a walk that added it would stay
    // on the same record.
    add("first record of length 0", [](BfntFixture& f) {
        f.records.clear();
        f.rawBlock = Bytes{16, 0, 0, 5};
        f.rawFirstRecordLength = 0;
    });
    add("later record of length 0", [](BfntFixture& f) {
        f.records.clear();
        f.rawBlock = Bytes{1, 0, 0, 16, 0, 0, 5};  // first record: length 3, then length 0
        f.rawFirstRecordLength = 3;
    });
    // Length 7 less the two bytes in the header asks for 5 bytes, but the block holds 4.
    add("record running past the block", [](BfntFixture& f) {
        f.records.clear();
        f.rawBlock = Bytes{16, 0, 0, 5};
        f.rawFirstRecordLength = 7;
    });
    // The first record ends after its type byte. The next one claims 9 bytes, while only 5 remain
    // from its length field to the end of the block.
    add("later record running past the block", [](BfntFixture& f) {
        f.records.clear();
        f.rawBlock = Bytes{1, 9, 0, 16, 0, 0};
        f.rawFirstRecordLength = 3;
    });
    // After the first record's type byte a single byte is left, half of the next two-byte length.
    add("length field cut by the block's end", [](BfntFixture& f) {
        f.records.clear();
        f.rawBlock = Bytes{1, 0x40};
        f.rawFirstRecordLength = 3;
    });
    // Two data bytes give a consistent length of 5, so the chain itself is sound; the refusal
    // comes from the value needing three.
    add("type-16 record too short for its value", [](BfntFixture& f) { f.records = {{16, {0, 5}}}; });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The three leading bytes tell a return to the starting position apart from a plain rewind
        // to 0.
        Bytes bytes = Bytes{'x', 'y', 'z'};  // the font starts at offset 3
        const Bytes font = buildBfnt(c.font);
        bytes.insert(bytes.end(), font.begin(), font.end());
        TempStream file(bytes, 3);
        ASSERT_NE(file.stream, nullptr);
        EXPECT_FALSE(file.open());
        ASSERT_NE(file.stream, nullptr);  // still the caller's
        EXPECT_EQ(std::ftell(file.stream), 3);
        EXPECT_EQ(std::fgetc(file.stream), c.font.truncateAt == 0 ? EOF : 'B');
    }
}

TEST(BfntFile, WrongMagicIsRefused) {
    // Each of the five magic bytes is altered in turn. Flipping bit 0x20 changes the case of a
    // letter, so a comparison that ignores case would let the first four through.
    for (std::size_t at = 0; at < 5; ++at) {
        SCOPED_TRACE(at);
        Bytes bytes = buildBfnt(BfntFixture{});
        bytes[at] ^= 0x20;
        TempStream file(bytes);
        EXPECT_FALSE(file.open());
        EXPECT_EQ(std::ftell(file.stream), 0);
    }
}

TEST(BfntFile, OnlyReadModesAreAccepted) {
    const Bytes bytes = buildBfnt(BfntFixture{});
    for (const char* mode : {"w", "wb", "r+", "", "R"}) {
        SCOPED_TRACE(mode);
        // Starting at offset 2 puts the stream on the 'N' of the magic, so any byte consumed
        // before the mode is rejected would change the next character read.
        TempStream file(bytes, 2);
        EXPECT_FALSE(file.open(mode));
        EXPECT_EQ(std::ftell(file.stream), 2);
        EXPECT_EQ(std::fgetc(file.stream), 'N');  // nothing was read
    }
    for (const char* mode : {"r", "rb"}) {
        SCOPED_TRACE(mode);
        TempStream file(bytes);
        EXPECT_TRUE(file.open(mode));
    }
    EXPECT_FALSE(bfntOpen(nullptr, "rb"));
    bfntClose(nullptr);  // accepted, does nothing
}

TEST(BfntFile, ReadRowClipsStartAndCount) {
    struct Case {
        int startX;
        int count;
        int result;
        std::vector<std::uint8_t> delivered;
        const char* diagnostic;
    };
    // A negative start drops the columns left of the row and shortens the count: -3 with 10
    // delivers 7 pixels from column 0, written to the front of the buffer. The end is cut at width
    // 8, so 6 with 5 delivers 2. If nothing is left, the result is 0 with a diagnostic. The
    // INT_MAX and INT_MIN rows cover sums that could overflow: 7 + INT_MAX exceeds int.
    const std::vector<Case> cases = {
        {-3, 10, 7, {0, 1, 2, 3, 4, 5, 6}, ""},
        {6, 5, 2, {6, 7}, ""},
        {0, 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, ""},
        {2, 3, 3, {2, 3, 4}, ""},
        {7, INT_MAX, 1, {7}, ""},
        {-3, 3, 0, {}, "? startx\r\n"},
        {8, 1, 0, {}, "? startx\r\n"},
        {INT_MAX, 1, 0, {}, "? startx\r\n"},
        {0, 0, 0, {}, "? startx\r\n"},
        {0, -1, 0, {}, "? startx\r\n"},
        {INT_MIN, INT_MAX, 0, {}, "? startx\r\n"},
    };
    BfntFixture font;
    font.colorByte = 7;  // one byte per pixel
    font.width = 8;
    font.height = 2;
    font.palette = testColors(256);
    font.pixels = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startX) + "/" + std::to_string(c.count));
        TempStream file(buildBfnt(font));
        BfntHandle image = file.open();
        ASSERT_TRUE(image);
        std::string out;
        TextWriter consoleWriter(&out);
        MessageSink messages(consoleWriter);
        // The buffer is larger than the 8-pixel row and filled with a value absent from it, so
        // even a full-width read leaves a marker behind the last pixel to check.
        std::vector<std::uint8_t> buffer(16, 0xCC);
        EXPECT_EQ(bfntReadRow(*image, messages, buffer.data(), c.startX, c.count), c.result);
        EXPECT_EQ(out, c.diagnostic);
        std::vector<std::uint8_t> delivered(buffer.begin(), buffer.begin() + std::max(c.result, 0));
        EXPECT_EQ(delivered, c.delivered);
        EXPECT_EQ(buffer[delivered.size()], 0xCC);  // nothing beyond the count
        // A delivered row consumes the whole stored row; a refused one consumes nothing.
        EXPECT_EQ(image->currentRow, c.result > 0 ? 1 : 0);
        // The second read shows where the stream really stands, not only what the counter says: 10
        // is the first pixel of the second row, 0 that of the first.
        EXPECT_EQ(bfntReadRow(*image, messages, buffer.data(), 0, 8), 8);
        const std::uint8_t firstOfNext = c.result > 0 ? 10 : 0;
        EXPECT_EQ(buffer[0], firstOfNext);
    }
}

TEST(BfntFile, CountersAdvanceByRowThenCode) {
    BfntFixture font;
    font.width = 3;
    font.height = 2;
    font.firstCode = 300;
    font.lastCode = 301;
    font.pixels = std::vector<std::uint8_t>(12, 1);
    TempStream file(buildBfnt(font));
    BfntHandle image = file.open();
    ASSERT_TRUE(image);
    std::string out;
    TextWriter consoleWriter(&out);
    MessageSink messages(consoleWriter);
    std::vector<std::uint8_t> row(3);
    // The pairs are the counters after each read. The row wraps to 0 as the code steps up, and the
    // end is reached when the code passes lastCode, here 302. Codes above 255 also show that the
    // counter is wider than a byte.
    const std::vector<std::pair<int, int>> expected = {{300, 1}, {301, 0}, {301, 1}, {302, 0}};
    for (const auto& [code, rowIndex] : expected) {
        EXPECT_FALSE(bfntAtEnd(*image));
        EXPECT_EQ(bfntReadRow(*image, messages, row.data(), 0, 3), 3);
        EXPECT_EQ(image->currentCode, code);
        EXPECT_EQ(image->currentRow, rowIndex);
    }
    EXPECT_TRUE(bfntAtEnd(*image));
    // Reading past the end gives -1, unlike the 0 of a refused range, and leaves the counters
    // alone.
    EXPECT_EQ(bfntReadRow(*image, messages, row.data(), 0, 3), -1);
    EXPECT_EQ(out, "? bfnteof\r\n");
    EXPECT_EQ(image->currentCode, 302);
}

TEST(BfntFile, ShortRowReportsCodeAndRowAndKeepsCounters) {
    BfntFixture font;
    font.width = 16;  // two bytes per row
    font.height = 3;
    font.firstCode = 65;
    font.lastCode = 67;
    font.pixels = std::vector<std::uint8_t>(16 * 9, 1);
    const std::size_t rowsStart = 32;
    // Three rows of two bytes make 6 bytes per code. Eight bytes hold all of code 65 and row 0 of
    // code 66, and the ninth is the first half of row 1, so four reads succeed and the fifth comes
    // up short.
    font.truncateAt = rowsStart + 2 * 4 + 1;  // inside row 1 of code 66
    TempStream file(buildBfnt(font));
    BfntHandle image = file.open();
    ASSERT_TRUE(image);
    std::string out;
    TextWriter consoleWriter(&out);
    MessageSink messages(consoleWriter);
    std::vector<std::uint8_t> row(16);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(bfntReadRow(*image, messages, row.data(), 0, 16), 16);
    }
    EXPECT_EQ(bfntReadRow(*image, messages, row.data(), 0, 16), -1);
    EXPECT_EQ(out, "? fread(66:1)\r\n");
    // The counters still name the row that failed, matching the 66:1 in the message.
    EXPECT_EQ(image->currentCode, 66);
    EXPECT_EQ(image->currentRow, 1);
}

TEST(BfntFile, UnreadableColorCountIsReported) {
    BfntImage image;  // built by hand: bfntOpen never yields such a count
    image.colorCount = 512;
    image.header[14] = 1;  // lastCode 1, currentCode 0: not at the end
    std::string out;
    TextWriter consoleWriter(&out);
    MessageSink messages(consoleWriter);
    std::uint8_t row[4] = {};
    // No stream is attached to this image, so the count must be rejected before any file access.
    // The result is 0, as for a refused range, and the row is not advanced.
    EXPECT_EQ(bfntReadRow(image, messages, row, 0, 4), 0);
    EXPECT_EQ(out, "? color 512\r\n");
    EXPECT_EQ(image.currentRow, 0);
}

TEST(BfntFile, WidthZeroRowIsRefused) {
    BfntFixture font;
    font.width = 0;
    TempStream file(buildBfnt(font));
    BfntHandle image = file.open();
    // Width 0 is accepted on opening and only refused when a row is read. As a refusal does not
    // advance the counters, a loop that waits for bfntAtEnd alone would not finish on such a font.
    ASSERT_TRUE(image);
    std::string out;
    TextWriter consoleWriter(&out);
    MessageSink messages(consoleWriter);
    std::uint8_t row[1] = {};
    EXPECT_EQ(bfntReadRow(*image, messages, row, 0, 0), 0);
    EXPECT_EQ(out, "? startx\r\n");
}

TEST(BfntFile, ExampleFontReadsWhole) {
    const std::filesystem::path path = std::filesystem::path(ZEM_SOURCE_DIR) / "examples" / "assets" / "font.fnt";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "example font not present";
    }
    TempStream file(readBytes(path));
    BfntHandle image = file.open();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorCount, 16);
    EXPECT_EQ(image->transparentIndex, 0);
    EXPECT_EQ(image->firstCode(), '0');
    EXPECT_EQ(image->lastCode(), '9');
    ASSERT_EQ(image->palette.size(), 64U);
    // Bytes 4 to 11 are palette entries 1 and 2, four bytes each in blue, green, red, 0 order;
    // entry 1 is therefore red 255, green 224, blue 32.
    EXPECT_EQ(Bytes(image->palette.begin() + 4, image->palette.begin() + 12), (Bytes{32, 224, 255, 0, 96, 32, 24, 0}));
    std::string out;
    TextWriter consoleWriter(&out);
    MessageSink messages(consoleWriter);
    const std::vector<std::uint8_t> pixels = readAllRows(*image, messages);
    // Ten codes, '0' to '9', with 64 pixels each. Rows are stored code after code, so the glyph
    // for "1" starts at offset 64.
    ASSERT_EQ(pixels.size(), 10U * 64U);
    // Top row of "1": the face at column 3, nothing else.
    const std::size_t one = 64;
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + one, pixels.begin() + one + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(out, "");
}
