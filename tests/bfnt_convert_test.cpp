// The BFNT+ reader through the image pipeline: opening, refusals, symbol lines, failure messages, and the patterns
// each character becomes.
//
// The suites BfntWithCutter and BfntEndToEnd check the records that the pattern
// cutter writes (and, for BfntEndToEnd, the whole run through the settings file);
// they need the real cutter, dither and statement interpreter.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "driver/image_pipeline.hpp"
#include "messages/sjis_messages.hpp"
#include "platform/file.hpp"
#include "readers/bfnt_reader.hpp"
#include "readers/dither.hpp"
#include "support/archive_check.hpp"
#include "support/bfnt_fixture.hpp"
#include "support/conversion_parts.hpp"
#include "support/test_support.hpp"

using namespace zem;
using namespace zem::test;

namespace {

// One in-process run with its outputs: standard output and the message stream kept
// apart (as with an error file), the symbol file in memory, the archive on disk.
class FontRun {
public:
    // The writers are given the addresses of the text members, and the redirect in the body sends
    // messages to their own string instead of the console's.
    FontRun() : console_(&consoleText_), run_(console_), messages_(&messageText_) {
        run_.messages.redirect(messages_);
        run_.archive = BinaryWriter(File::create((dir_ / "out.ZEM").string()));
        // Fonts are put into the run's folder and named relative to it, as the
        // settings file's directory.
        run_.inputs.setSettingsPrefix(dir_.path().string() + "/");
    }
    // Whatever a test had converted must read back through the archive loader as
    // exactly the records of the patterns the run counted.
    ~FontRun() {
        // A test may have finished the archive through archive() already, so finish() is called a
        // second time here. EXPECT is used because gtest's ASSERT macros return from the function,
        // which a destructor does not allow.
        run_.archive.finish();
        EXPECT_TRUE(soundRecords(readBytes(dir_ / "out.ZEM"), static_cast<std::uint32_t>(run_.counters.patternTotal)));
    }
    // A copy's writers would still point at the first object's strings.
    FontRun(const FontRun&) = delete;
    FontRun& operator=(const FontRun&) = delete;

    // `name` may hold folders, as in "fonts/f.fnt"; they are created first. An existing file of
    // that name is meant to be replaced, and the full path comes back.
    std::filesystem::path put(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path file = dir_ / name;
        std::filesystem::create_directories(file.parent_path());
        writeBytes(file, bytes);
        return file;
    }
    // Converts the font at `path` (as written on an image line), writing the failure
    // line as the run does.
    bool convert(const std::string& path, const ImageParams& params = {}, bool withSymbols = true) {
        ImageWork work = run_.work();
        // The status is reported whether or not it is ok. A successful one adds no text, which is
        // why tests of accepted fonts can expect an empty message stream.
        const Status status = convertImage(work, params, path, withSymbols);
        run_.messages.report(status);
        return status.ok();
    }
    // Converts a font written into the run's folder.
    bool convertFont(const Bytes& font, const ImageParams& params = {}, bool withSymbols = true) {
        // The fixed name is what gives the ZEM_FONT_ prefix in the symbol lines the tests expect.
        put("font.fnt", font);
        return convert("font.fnt", params, withSymbols);
    }

    Bytes archive() {
        // Finishes the archive before reading it back, so tests call this after their last
        // conversion.
        run_.archive.finish();
        return readBytes(dir_ / "out.ZEM");
    }
    ConversionParts& run() { return run_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    const std::string& console() const { return consoleText_; }
    const std::string& messages() const { return messageText_; }
    const std::string& symbols() const { return run_.symbolText; }

private:
    // Members are built in this order and destroyed in reverse. The folder comes first so that it
    // outlasts the archive file inside it, and the strings come before the writers that point at
    // them.
    TempDir dir_;
    std::string consoleText_;
    std::string messageText_;
    TextWriter console_;
    ConversionParts run_;
    TextWriter messages_;
};

ImageParams paramsWith(bool halftone, bool rawIndex, std::uint32_t zoom = 1) {
    ImageParams params;
    params.halftone = halftone;
    params.rawIndex = rawIndex;
    params.zoom = zoom;
    return params;
}

// A font of no characters (first code above the last).
BfntFixture emptyFont(std::uint16_t width = 8, std::uint16_t height = 2) {
    BfntFixture font;
    font.width = width;
    font.height = height;
    // With 66 above 65 the code range is empty, so tests of the header and the symbol lines need
    // no pixel data.
    font.firstCode = 66;
    font.lastCode = 65;
    return font;
}

// The one line expected for a font that is refused as a whole, shared by the tests below.
const std::string kInvalid = abortLine(sjisText(msg::BfntInvalid));

}  // namespace

TEST(BfntConvert, OnlyEightBitsPerPixel) {
    for (const std::int32_t bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        FontRun run;
        ImageParams params;
        params.bitsPerPixel = bits;
        // The font itself is acceptable, so the depth alone causes the refusal. It comes before
        // the size lines are written, hence the empty symbol text.
        EXPECT_FALSE(run.convertFont(buildBfnt(emptyFont()), params));
        EXPECT_EQ(run.messages(), crlf(sjisText(msg::BfntOnly8Bit)));
        EXPECT_EQ(run.symbols(), "");
        EXPECT_EQ(run.console(), "");
    }
}

TEST(BfntConvert, MissingFileCannotOpen) {
    FontRun run;
    // The path is absolute and names a file that was not created.
    EXPECT_FALSE(run.convert((run.dir() / "none.fnt").string()));
    EXPECT_EQ(run.messages(), abortLine("could not open"));
    EXPECT_EQ(run.symbols(), "");
}

TEST(BfntConvert, RetriesWithTheSettingsDirectory) {
    FontRun run;
    run.put("fonts/f.fnt", buildBfnt(emptyFont()));
    // Replaces the prefix set by the constructor with one that uses backslashes, while put wrote
    // the file with forward slashes. The font must be found all the same, and lastTried shows
    // prefix and name joined as plain text.
    run.run().inputs.setSettingsPrefix(run.dir().string() + "\\fonts\\");
    EXPECT_TRUE(run.convert("f.fnt"));
    EXPECT_EQ(run.run().inputs.lastTried(), run.dir().string() + "\\fonts\\f.fnt");
    EXPECT_EQ(run.messages(), "");
    EXPECT_EQ(run.symbols(), crlf("#define ZEM_F_WIDTH  8\n#define ZEM_F_HEIGHT 2\n"));
}

TEST(BfntConvert, PathsBeyond255BytesDoNotOpen) {
    struct Case {
        std::size_t length;
        bool viaPrefix;
        bool opens;
    };
    // The limit is 255 bytes for the path that is opened, whether it was written in full or joined
    // from prefix and name; 256 fails both ways.
    const std::vector<Case> cases = {{255, false, true}, {256, false, false}, {255, true, true}, {256, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.viaPrefix ? " joined" : " as written"));
        FontRun run;
        const std::string fileName = "font.fnt";
        // The 2 counts the separators around the padding folder. With a run folder of 20
        // characters this is 20 + 2 + 8 = 30, so a path of 255 needs 225 times 'd'.
        const std::size_t fixed = run.dir().string().size() + 2 + fileName.size();
        // The subtraction below is unsigned and would wrap if the run's folder were already too
        // long.
        ASSERT_LT(fixed, c.length);
        const std::string folder(c.length - fixed, 'd');
        const std::string full = (run.dir() / folder / fileName).string();
        ASSERT_EQ(full.size(), c.length);
        run.put(folder + "/" + fileName, buildBfnt(emptyFont()));
        std::string written = full;
        if (c.viaPrefix) {
            // The prefix ends in the separator, so for 255 bytes it holds 247 and the name adds
            // the last 8.
            run.run().inputs.setSettingsPrefix((run.dir() / folder).string() + "/");
            written = fileName;
        }
        EXPECT_EQ(run.convert(written), c.opens);
        EXPECT_EQ(run.messages(), c.opens ? "" : abortLine("could not open"));
    }
}

TEST(BfntConvert, UnreadableFontIsRefused) {
    struct Case {
        const char* label;
        Bytes bytes;
    };
    BfntFixture badColors = emptyFont();
    // The color byte is one less than the number of bits per pixel: 0 means 2 colors, 3 means 16,
    // 7 means 256. A value of 8 would mean 9 bits, or 512 colors.
    badColors.colorByte = 8;
    BfntFixture badChain = emptyFont();
    badChain.rawBlock = Bytes{16, 0, 0};
    // A record that claims length 0 would leave a reader of the chain standing on the same spot,
    // so it must be refused.
    badChain.rawFirstRecordLength = 0;
    // A sound font to damage: one case keeps 31 bytes, one short of the 32-byte header, and
    // another clears a byte of the magic.
    const Bytes good = buildBfnt(emptyFont());
    Bytes badMagic = good;
    badMagic[4] = 0;
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"short header", Bytes(good.begin(), good.begin() + 31)},
        {"wrong magic", badMagic},
        {"512 colors", buildBfnt(badColors)},
        {"record of length 0", buildBfnt(badChain)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FontRun run;
        EXPECT_FALSE(run.convertFont(c.bytes));
        // All the damaged files give the same line, with no symbol lines written before it and no
        // diagnostic on the console.
        EXPECT_EQ(run.messages(), kInvalid);
        EXPECT_EQ(run.symbols(), "");
        EXPECT_EQ(run.console(), "");
    }
}

TEST(BfntConvert, FontWithoutColorsNeedsRawIndex) {
    struct Case {
        std::uint8_t colorByte;
        bool halftone;
        bool rawIndex;
        bool accepted;
    };
    // No case carries a palette. Without one the pixel values can be kept as raw indices, but
    // halftone has to know the colors, so it is refused even together with rawIndex. Two colors
    // are the exception.
    const std::vector<Case> cases = {
        {1, false, false, false},
        {1, false, true, true},
        {1, true, false, false},
        {1, true, true, false},
        {7, false, true, true},
        {7, false, false, false},
        {0, true, false, true},  // 2 colors have the
                                 // black-and-white palette
        {0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colorByte) + (c.halftone ? " halftone" : "") + (c.rawIndex ? " raw" : ""));
        BfntFixture font = emptyFont();
        font.colorByte = c.colorByte;
        FontRun run;
        EXPECT_EQ(run.convertFont(buildBfnt(font), paramsWith(c.halftone, c.rawIndex)), c.accepted);
        EXPECT_EQ(run.messages(), c.accepted ? "" : kInvalid);
        // The size lines appear exactly when the font is accepted.
        EXPECT_EQ(run.symbols().empty(), !c.accepted);
    }
}

TEST(BfntConvert, FontWithoutCharactersWritesOnlyItsSize) {
    struct Case {
        const char* label;
        BfntFixture font;
        bool noSymbol;
        std::string symbols;
    };
    // Six codes, 65 to 70, but no rows: the conversion succeeds and counts no pattern, in contrast
    // to a width of 0, which fails in a later test.
    BfntFixture noRows = emptyFont(8, 0);
    noRows.firstCode = 65;
    noRows.lastCode = 70;
    const std::vector<Case> cases = {
        {"first code above last", emptyFont(), false, "#define ZEM_FONT_WIDTH  8\n#define ZEM_FONT_HEIGHT 2\n"},
        {"no symbol", emptyFont(), true, ""},
        {"huge but empty", emptyFont(65535, 65535), false,
         "#define ZEM_FONT_WIDTH  65535\n#define ZEM_FONT_HEIGHT 65535\n"},
        {"height 0", noRows, false, "#define ZEM_FONT_WIDTH  8\n#define ZEM_FONT_HEIGHT 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FontRun run;
        EXPECT_TRUE(run.convertFont(buildBfnt(c.font), ImageParams{}, !c.noSymbol));
        EXPECT_EQ(run.symbols(), crlf(c.symbols));
        EXPECT_EQ(run.messages(), "");
        EXPECT_EQ(run.console(), "");
        EXPECT_EQ(run.run().counters.patternTotal, 0);
        // The 65535 x 65535 case gets here too: with no characters to read, the size in the header
        // does no harm.
        EXPECT_EQ(run.archive().size(), 0U);
    }
}

TEST(BfntConvert, SymbolNameComesFromThePathAsWritten) {
    FontRun run;
    run.put("sub/My.Font.fnt", buildBfnt(emptyFont(12, 16)));
    // Backslashes count as separators and the name ends at its first dot, so "My.Font.fnt" gives
    // MY, in capitals.
    EXPECT_TRUE(run.convert(run.dir().string() + "\\sub\\My.Font.fnt"));
    EXPECT_EQ(run.symbols(), crlf("#define ZEM_MY_WIDTH  12\n#define ZEM_MY_HEIGHT 16\n"));
}

TEST(BfntConvert, WidthZeroFailsAtTheFirstRow) {
    BfntFixture font;
    font.width = 0;
    font.height = 2;
    FontRun run;
    EXPECT_FALSE(run.convertFont(buildBfnt(font)));
    // The diagnostic goes to the console and the abort line to the messages. The size lines were
    // written before the first row was read, so they remain.
    EXPECT_EQ(run.console(), "? startx\r\n");
    EXPECT_EQ(run.messages(), abortLine("Unexpect end of file."));
    EXPECT_EQ(run.symbols(), crlf("#define ZEM_FONT_WIDTH  0\n#define ZEM_FONT_HEIGHT 2\n"));
    EXPECT_EQ(run.run().counters.patternTotal, 0);
}

TEST(BfntConvert, FileEndingInsideTheFirstCharacter) {
    BfntFixture font;
    font.width = 4;
    font.height = 2;
    // Two rows of 4 pixels are claimed and one is supplied. The diagnostic names the character
    // code and the row, counted from 0: "65:1".
    font.pixels = {1, 0, 0, 1};  // row 1 of code 65 is missing
    FontRun run;
    EXPECT_FALSE(run.convertFont(buildBfnt(font)));
    // The row reader's diagnostic goes to standard output, the failure to the messages.
    EXPECT_EQ(run.console(), "? fread(65:1)\r\n");
    EXPECT_EQ(run.messages(), abortLine("Unexpect end of file."));
    EXPECT_EQ(run.archive().size(), 0U);
}

TEST(BfntConvert, HugeClaimInATinyFileReadsToItsEnd) {
    BfntFixture font;
    font.colorByte = 7;
    font.width = 65535;
    font.height = 65535;
    Bytes bytes = buildBfnt(font);
    // At 8 bits per pixel a row takes 65535 bytes and the file has 10. The expected failure is the
    // end of the file in row 0, not lack of memory, so the claimed 65535 x 65535 pixels must not
    // be demanded up front.
    bytes.insert(bytes.end(), 10, 3);  // less than a row
    FontRun run;
    EXPECT_FALSE(run.convertFont(bytes, paramsWith(false, true)));
    EXPECT_EQ(run.console(), "? fread(65:0)\r\n");
    EXPECT_EQ(run.messages(), abortLine("Unexpect end of file."));
}

TEST(BfntConvert, ZoomBeyondMemoryIsOutOfMemory) {
    // The enlarged sides are 16777216, 68719476720 and 131088 pixels. The second no longer fits 32
    // bits, so a product wrapped to that width would look small; the third still gives over 17
    // thousand million pixels.
    for (const std::uint32_t zoom : {std::uint32_t{1} << 20, std::uint32_t{0xFFFFFFFF}, std::uint32_t{8193}}) {
        SCOPED_TRACE(zoom);
        BfntFixture font;
        font.width = 16;
        font.height = 16;
        // All 256 pixels are present, so the end of the file cannot be the cause of the failure.
        font.pixels = std::vector<std::uint8_t>(256, 1);
        FontRun run;
        EXPECT_FALSE(run.convertFont(buildBfnt(font), paramsWith(false, false, zoom)));
        EXPECT_EQ(run.messages(), abortLine("Out of memory."));
        EXPECT_EQ(run.console(), "");
        // The size lines hold the header's size and precede the failure.
        EXPECT_EQ(run.symbols(), crlf("#define ZEM_FONT_WIDTH  16\n#define ZEM_FONT_HEIGHT 16\n"));
    }
}

// ---------------------------------------------------------------------------------
// Records written through the pattern cutter (and the dither).

namespace {

// Takes ints so that numbers and characters can stand in one list; the cast narrows them to bytes.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (const int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::string colorSummary(int used, int added, int total) {
    return formatText(sjisText(msg::ColorSummary), used, added, total);
}

// Codes 65-67, 4 x 2, 2 colors, no extension block (transparent value 0).
BfntFixture threeCharacters() {
    BfntFixture font;
    font.width = 4;
    font.height = 2;
    font.firstCode = 65;
    font.lastCode = 67;
    // One entry per pixel, rows from the top. The three characters cover the cases of a record:
    // nothing transparent, some pixels transparent, and no visible pixel.
    font.pixels = {1, 1, 1, 1, 1, 1, 1, 1,   // A: no transparent pixel
                   0, 1, 1, 0, 1, 0, 0, 1,   // B: top row, bottom row
                   0, 0, 0, 0, 0, 0, 0, 0};  // C: transparent only
    return font;
}

// The records of threeCharacters() with raw indices, the first named `name`
// ("font.fnt", 8 characters).
Bytes threeCharacterRecords() {
    // The first word counts the header bytes after itself: 26 + 2 = 28, made of 16 fixed bytes and
    // the 12-byte name block. Width, height and bytes per row follow, low byte first. A row is a
    // transparent count, a stored count and the pixels, here 4 + 4 = 8 bytes, so the record takes
    // 28 + 2 * 8 = 44.
    const Bytes a =
        bytesOf({0x1A, 0,   4,   0,   2,   0,   8,   0,   0xFF, 0xFF, 0, 0, 0, 0, 2, 0,  // long form, no tcolor
                 12,   'f', 'o', 'n', 't', '.', 'f', 'n', 't',  0,    0, 0,              // name block
                 0,    0,   4,   0,   1,   1,   1,   1,                                  // bottom row
                 0,    0,   4,   0,   1,   1,   1,   1});                                // top row
    // The bottom row 1 0 0 1 becomes two runs: skip 0 and store 1, then skip 2 and store 1, each
    // padded to 8 bytes. The top row needs 12 bytes and is filled to 16, since the rows of a
    // record share one length. That makes 12 + 2 * 16 = 44 bytes.
    const Bytes b = bytesOf({10, 0, 4, 0, 2, 0, 16, 0, 0, 0, 0, 0,                       // short form, tcolor 0
                             0,  0, 1, 0, 1, 0, 0,  0, 2, 0, 1, 0, 1, 0, 0, 0,           // bottom: 1 0 0 1
                             1,  0, 2, 0, 1, 1, 0,  0, 1, 0, 0, 0, 0, 0, 0, 0});         // top: 0 1 1 0
    // Each row is one run that skips 4 and stores nothing, so the record takes 12 + 2 * 4 = 20
    // bytes.
    const Bytes c = bytesOf({10, 0, 4, 0, 2, 0, 4, 0, 0, 0, 0, 0,                        //
                             4,  0, 0, 0, 4, 0, 0, 0});
    return join({a, b, c});
}

}  // namespace

TEST(BfntWithCutter, CharactersBecomePatternsInCodeOrder) {
    FontRun run;
    run.put("font.fnt", buildBfnt(threeCharacters()));
    EXPECT_TRUE(run.convert("font.fnt", paramsWith(false, true)));
    EXPECT_EQ(run.archive(), threeCharacterRecords());
    EXPECT_EQ(run.run().counters.patternTotal, 3);
    // The three record lengths from threeCharacterRecords().
    EXPECT_EQ(run.run().counters.recordBytesTotal, 44 + 44 + 20);
    // One progress piece, for the first character only.
    EXPECT_EQ(run.messages(), "(4x2) " + colorSummary(1, 0, 21));
    EXPECT_EQ(run.console(), "");
    EXPECT_EQ(run.symbols(), crlf("#define ZEM_FONT_WIDTH  4\n#define ZEM_FONT_HEIGHT 2\n"));
}

TEST(BfntWithCutter, FileEndingInsideALaterCharacter) {
    BfntFixture font = threeCharacters();
    // Four pixels of one bit fill one byte per row, so bytes 32 and 33 are the rows of code 65 and
    // byte 34 is the top row of code 66. Its second row is missing.
    font.truncateAt = 32 + 3;  // one byte per row: code 65, then row 0 of code 66
    FontRun run;
    run.put("font.fnt", buildBfnt(font));
    EXPECT_FALSE(run.convert("font.fnt", paramsWith(false, true)));
    EXPECT_EQ(run.console(), "? fread(66:1)\r\n");
    EXPECT_EQ(run.messages(), "(4x2) " + colorSummary(1, 0, 21) + abortLine("Unexpect end of file."));
    const Bytes all = threeCharacterRecords();
    // The finished first record, 44 bytes long, stays in the archive; nothing of the broken
    // character follows it.
    EXPECT_EQ(run.archive(), Bytes(all.begin(), all.begin() + 44));
    EXPECT_EQ(run.run().counters.patternTotal, 1);
}

TEST(BfntWithCutter, TwoColorsRegisterBlackAndWhite) {
    BfntFixture font;
    font.width = 2;
    font.height = 1;
    // Without raw indices, value 1 is stored as 255 and value 0 is skipped. The row reads: skip 0,
    // store 1 (255 and three bytes of padding), then skip 1 and store none, 12 bytes in all.
    font.pixels = {1, 0};
    FontRun run;
    // The name block follows the file name: its length byte, five characters and two zeros make 8
    // bytes, so the first word of the record is 16 + 8 - 2 = 22.
    run.put("w.fnt", buildBfnt(font));
    EXPECT_TRUE(run.convert("w.fnt"));
    // White is the fixed color 255, black the fixed color 0, which is transparent.
    EXPECT_EQ(run.archive(), bytesOf({22, 0,   2,   0,   1,   0,   12, 0, 0, 0, 0, 0, 0, 0, 1, 0,  //
                                      8,  'w', '.', 'f', 'n', 't', 0,  0,                          //
                                      0,  0,   1,   0,   255, 0,   0,  0, 1, 0, 0, 0}));
    EXPECT_EQ(run.messages(), "(2x1) " + colorSummary(2, 0, 21));
}

TEST(BfntWithCutter, OffsetsAndTheTransparentRecord) {
    BfntFixture font;
    font.colorByte = 3;  // 16 colors with palette
    for (unsigned i = 0; i < 16; ++i) {
        font.palette.push_back({static_cast<std::uint8_t>(i * 16), 0, 0});
    }
    // A record of another type stands before the transparent one, so the reader has to walk the
    // chain to find the value 5.
    font.records = {{1, {7}}, transparentRecord(5)};
    font.width = 2;
    font.height = 1;
    font.pixels = {3, 5};
    FontRun run;
    run.put("f.fnt", buildBfnt(font));
    ImageParams params = paramsWith(false, true);
    // Stored as a signed 16-bit word with the low byte first: -2 becomes 0xFE 0xFF.
    params.geometry.offsetX = -2;
    params.geometry.offsetY = 3;
    params.geometry.divHeight = 7;  // the character's height is used instead
    params.geometry.cellWidth = 1;  // the settings' cell grid does not apply
    EXPECT_TRUE(run.convert("f.fnt", params));
    // The transparent color is 5, so pixel 3 is stored and pixel 5 becomes a skip of 1. The word
    // after the offsets is the character's height, 1, and not the 7 from the parameters.
    EXPECT_EQ(run.archive(), bytesOf({22, 0,   2,   0,   1,   0,   12, 0, 5, 0, 0xFE, 0xFF, 3, 0, 1, 0,  //
                                      8,  'f', '.', 'f', 'n', 't', 0,  0,                                //
                                      0,  0,   1,   0,   3,   0,   0,  0, 1, 0, 0,    0}));
}

TEST(BfntWithCutter, ZoomReplicatesEachCharacter) {
    BfntFixture font;
    font.colorByte = 1;  // 4 colors, no palette: raw indices only
    font.width = 2;
    font.height = 1;
    font.pixels = {1, 2};
    FontRun run;
    run.put("z.fnt", buildBfnt(font));
    // Zoom 2 turns the 2x1 character into 4x2, with 1 1 2 2 in both rows. No pixel has the value
    // 0, so the record has no transparent color. The symbol lines below keep the size from the
    // header, while the progress text shows the enlarged one.
    EXPECT_TRUE(run.convert("z.fnt", paramsWith(false, true, 2)));
    EXPECT_EQ(run.archive(), bytesOf({22, 0,   4,   0,   2,   0,   8, 0, 0xFF, 0xFF, 0, 0, 0, 0, 2, 0,  //
                                      8,  'z', '.', 'f', 'n', 't', 0, 0,                                //
                                      0,  0,   4,   0,   1,   1,   2, 2, 0,    0,    4, 0, 1, 1, 2, 2}));
    EXPECT_EQ(run.symbols(), crlf("#define ZEM_Z_WIDTH  2\n#define ZEM_Z_HEIGHT 1\n"));
    EXPECT_EQ(run.messages(), "(4x2) " + colorSummary(2, 0, 21));
}

TEST(BfntWithCutter, HalftoneDithersFromTheCharactersCorner) {
    const BfntColor color{128, 64, 200};
    for (const std::uint32_t zoom : {1U, 2U}) {
        SCOPED_TRACE(zoom);
        BfntFixture font;
        font.colorByte = 3;
        font.palette = std::vector<BfntColor>(16, BfntColor{});
        font.palette[2] = color;
        font.records = {transparentRecord(0)};
        font.width = 9;
        font.height = 9;
        font.firstCode = 10;
        font.lastCode = 11;  // the second character starts its phases at 0 again
        // Two characters of 9 x 9 pixels. Nine is one more than the dither's period of 8, so the
        // last column and row come round to phase 0 again.
        for (int i = 0; i < 2 * 81; ++i) {
            font.pixels.push_back(i % 9 == 0 ? 0 : 2);  // column 0 is transparent
        }
        FontRun run;
        run.put("h.fnt", buildBfnt(font));
        EXPECT_TRUE(run.convert("h.fnt", paramsWith(true, false, zoom)));

        const std::uint32_t size = 9 * zoom;
        // A row is one run: 4 bytes of counts and 8 * zoom stored pixels, which is a multiple of 4
        // and needs no padding. That gives 12 bytes at zoom 1 and 20 at zoom 2.
        const std::uint32_t linebytes = 4 + 8 * zoom;
        Bytes rows;
        for (std::uint32_t stored = 0; stored < size; ++stored) {
            const std::uint32_t y = size - 1 - stored;  // bottom row first
            put16(rows, zoom);                          // transparent bytes
            put16(rows, 8 * zoom);                      // stored bytes
            // Starts behind the transparent column, yet x is still counted from the character's
            // left edge: at zoom 1 the first stored pixel has phase 1. Dithering follows the
            // enlarged pixels, so the copies of one source pixel can differ.
            for (std::uint32_t x = zoom; x < size; ++x) {
                rows.push_back(ditherToHalftone(color.red, color.green, color.blue, x % 8, y % 8));
            }
        }
        Bytes first;
        put16(first, 22);
        put16(first, size);
        put16(first, size);
        put16(first, linebytes);
        put16(first, 9);  // tcolor: the halftone transparent marker
        put16(first, 0);
        put16(first, 0);
        put16(first, size);
        first.insert(first.end(), {8, 'h', '.', 'f', 'n', 't', 0, 0});
        Bytes second;
        put16(second, 10);
        put16(second, size);
        put16(second, size);
        put16(second, linebytes);
        put16(second, 9);
        put16(second, 0);
        // The same `rows` are expected for both characters, which holds only if the phases start
        // afresh for the second.
        EXPECT_EQ(run.archive(), join({first, rows, second, rows}));
        const std::string sizeText = std::to_string(size);
        // A halftone run reports the size without a color summary.
        EXPECT_EQ(run.messages(), "(" + sizeText + "x" + sizeText + ") ");
    }
}

// ---------------------------------------------------------------------------------
// Whole runs of the zem binary with a font named in the settings file.

TEST(BfntEndToEnd, FontLineConvertsEveryCharacter) {
    TempDir dir;
    writeBytes(dir / "font.fnt", buildBfnt(threeCharacters()));
    writeText(dir / "set.txt", "font.fnt\n");
    // The messages go to err.txt. The settings line asks for no raw indices, so the font's two
    // colors are registered.
    const RunResult r = runZemBinary(dir.path(), {"-o", "err.txt", "set.txt"});
    EXPECT_EQ(r.exitStatus, 0);
    const Bytes archive = readBytes(dir / "set.ZEM");
    // The records start at byte 1036; the check keeps the accesses below within the archive.
    ASSERT_GE(archive.size(), 1036U);
    // The pattern count as a 16-bit word, low byte first.
    EXPECT_EQ(archive[6], 3);
    EXPECT_EQ(archive[7], 0);
    // The records hold the registry's indices: 1 is white (255) in the archive palette.
    Bytes records = threeCharacterRecords();
    // Offsets of the stored pixels with value 1. The rows of A start at 28 and 36, each with 4
    // bytes of counts ahead of its pixels. B starts at 44 with a 12-byte header, which puts its
    // pixels at 60, 68, 76 and 77. C stores none.
    for (const std::size_t at : {32U, 33U, 34U, 35U, 40U, 41U, 42U, 43U, 60U, 68U, 76U, 77U}) {
        records[at] = 255;
    }
    EXPECT_EQ(Bytes(archive.begin() + 1036, archive.end()), records);
    EXPECT_TRUE(soundArchive(archive));
    const std::string header = readText(dir / "set.ZEH");
    EXPECT_NE(header.find(crlf("#define ZEM_FONT_WIDTH  4\n#define ZEM_FONT_HEIGHT 2\n")), std::string::npos);
}

TEST(BfntEndToEnd, TruncatedFontFailsTheRun) {
    TempDir dir;
    BfntFixture font = threeCharacters();
    // The same cut as in FileEndingInsideALaterCharacter: the first character is complete and the
    // second lacks a row.
    font.truncateAt = 32 + 3;
    writeBytes(dir / "font.fnt", buildBfnt(font));
    writeText(dir / "set.txt", "font.fnt\n");
    const RunResult r = runZemBinary(dir.path(), {"-o", "err.txt", "set.txt"});
    EXPECT_EQ(r.exitStatus, 1);
    // The row diagnostic stays on standard output although messages go to the file.
    EXPECT_NE(r.output.find("? fread(66:1)\r\n"), std::string::npos);
    const std::string errors = readText(dir / "err.txt");
    EXPECT_NE(errors.find(abortLine("Unexpect end of file.")), std::string::npos);
    // The diagnostic must not show up in the error file as well.
    EXPECT_EQ(errors.find("? fread"), std::string::npos);
    // A failed run leaves neither the archive nor the symbol file behind, although its first
    // character had converted.
    EXPECT_FALSE(std::filesystem::exists(dir / "set.ZEM"));
    EXPECT_FALSE(std::filesystem::exists(dir / "set.ZEH"));
}
