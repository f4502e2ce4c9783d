/*
 * Feeds lines of the settings language to the interpreter inside the test process and checks what
 * they leave behind: image parameters, symbol text, messages and registered colors. A
 * StatementHarness carries its state from line to line, so sequences can be tested, and each case
 * builds a new one to start from the defaults. Parameter cases are a table of lines, each with a
 * function that edits a fresh ImageParams into the expected one; both sides are turned into text
 * and compared. The ImageLine tests check the helpers for image names and cell sizes directly, and
 * whether a line's images are converted. The last test cuts statements short at every length.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/image_line.hpp"
#include "messages/sjis_messages.hpp"
#include "support/statement_harness.hpp"
#include "support/test_support.hpp"

using namespace zem;
using namespace zem::test;

namespace {

// The text is what gets compared, so a field missing here is not tested at all; a new field of
// ImageParams has to be added to it. The three color numbers are printed in their stored order,
// blue first.
std::string describe(const ImageParams& s) {
    const CellGeometry& g = s.geometry;
    return formatText(
        "cell=%ux%u div=%u/%u gap=%u,%u offset=%d,%d divHeight=%u key(byColor=%d bgr=%u,%u,%u index=%d) "
        "halftone=%d zoom=%u raw=%d bpp=%d",
        g.cellWidth, g.cellHeight, g.divisionsX, g.divisionsY, g.gapX, g.gapY, g.offsetX, g.offsetY, g.divHeight,
        s.key.byColor ? 1 : 0, s.key.color[0], s.key.color[1], s.key.color[2], s.key.index, s.halftone ? 1 : 0, s.zoom,
        s.rawIndex ? 1 : 0, s.bitsPerPixel);
}

// The lines run in order on one harness. The function names only the differences from the
// defaults, so an empty one says that the lines changed nothing or that the last line set
// everything back.
struct ParamsCase {
    std::vector<std::string> lines;
    std::function<void(ImageParams&)> expect;  // applied to a fresh ImageParams
};

void cells(ImageParams& s, std::uint32_t w, std::uint32_t h) {
    s.geometry.cellWidth = w;
    s.geometry.cellHeight = h;
}

// The arguments come as red, green, blue, but the color is stored the other way round: keyColor(s,
// 1, 2, 3) stores {3, 2, 1, 0}.
void keyColor(ImageParams& s, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    s.key.byColor = true;
    s.key.color = {blue, green, red, 0};
}

// The table is built on the first call and shared afterwards. Cases with several lines mostly show
// what a later line undoes: a bare '%' clears the cells, gaps, offsets and division height, and
// '*Zoom' without a number or with 0 returns to the default zoom.
const std::vector<ParamsCase>& paramsCases() {
    static const std::vector<ParamsCase> cases = {
        // "%" geometry, every form
        {{"%32"}, [](ImageParams& s) { cells(s, 32, 32); }},
        {{"%32+2"},
         [](ImageParams& s) {
             cells(s, 32, 32);
             // With a single size, its gap holds for both axes, just as the size does.
             s.geometry.gapX = s.geometry.gapY = 2;
         }},
        {{"%32,16"}, [](ImageParams& s) { cells(s, 32, 16); }},
        {{"%32 16"}, [](ImageParams& s) { cells(s, 32, 16); }},
        {{"%32\t16"}, [](ImageParams& s) { cells(s, 32, 16); }},
        {{"%24+1,32+2"},
         [](ImageParams& s) {
             cells(s, 24, 32);
             // With two sizes each one carries its own gap, so nothing is copied from one axis to
             // the other.
             s.geometry.gapX = 1;
             s.geometry.gapY = 2;
         }},
        {{"%/4"}, [](ImageParams& s) { s.geometry.divisionsX = 4; }},
        {{"%/4,/2"},
         [](ImageParams& s) {
             // A lone '%/4' divides only the width. Unlike a lone cell size, a division is not
             // copied to the second axis.
             s.geometry.divisionsX = 4;
             s.geometry.divisionsY = 2;
         }},
        {{"%32,/2"},
         [](ImageParams& s) {
             // The two axes may use different forms, here a width in pixels and a height by
             // division. The width is copied to the height only when no second part follows. In
             // '%32 , 16' below, the blank already separates the parts, so the comma stands where
             // the height should be and the height stays unset.
             s.geometry.cellWidth = 32;
             s.geometry.divisionsY = 2;
         }},
        {{"%32+2", "*Offset 1,2", "*Div 4", "%"}, [](ImageParams&) {}},
        {{"%32 , 16"}, [](ImageParams& s) { s.geometry.cellWidth = 32; }},
        {{"%32x16"}, [](ImageParams& s) { cells(s, 32, 32); }},
        {{"% 32"}, [](ImageParams& s) { cells(s, 32, 32); }},  // blanks lead the number
        {{"%32+"}, [](ImageParams& s) { cells(s, 32, 32); }},
        {{"%4294967297"}, [](ImageParams& s) { cells(s, 1, 1); }},  // 32-bit wrap
        {{"%/4+2"}, [](ImageParams& s) { s.geometry.divisionsX = 4; }},
        // transparent color and index
        {{"*[300,0,0]"}, [](ImageParams& s) { keyColor(s, 44, 0, 0); }},
        {{"*(1 2 3)"}, [](ImageParams& s) { keyColor(s, 1, 2, 3); }},
        {{"*( 7 , 8 , 9 ]"}, [](ImageParams& s) { keyColor(s, 7, 8, 9); }},
        {{"*[1,2"}, [](ImageParams& s) { keyColor(s, 1, 2, 0); }},
        {{"*["}, [](ImageParams& s) { keyColor(s, 0, 0, 0); }},
        {{"*[1,2,3]", "*Scale 2"},
         [](ImageParams& s) {
             // '*Scale' is no directive, so it is read as a transparent index without a number,
             // which gives -1. The bytes of the earlier color remain and have to be expected too,
             // because describe prints them even when they no longer count.
             s.key.color = {3, 2, 1, 0};  // the color stays, only the index counts now
             s.key.index = -1;
         }},
        {{"*"}, [](ImageParams& s) { s.key.index = -1; }},
        {{"*245"}, [](ImageParams& s) { s.key.index = 245; }},
        {{"* 245"}, [](ImageParams& s) { s.key.index = 245; }},
        {{"*-1"}, [](ImageParams& s) { s.key.index = -1; }},
        {{"*+7"}, [](ImageParams& s) { s.key.index = 7; }},
        {{"*- 7"}, [](ImageParams& s) { s.key.index = -1; }},  // the sign is consumed, no digits follow
        {{"*[0,0,0]", "*9"}, [](ImageParams& s) { s.key.index = 9; }},
        {{"*4294967295"}, [](ImageParams& s) { s.key.index = -1; }},
        // *Offset: lower-case letters only, the second "f" only after a first
        {{"*Offset 3"}, [](ImageParams& s) { s.geometry.offsetX = 3; }},
        {{"*Offset ,3"}, [](ImageParams& s) { s.geometry.offsetY = 3; }},
        {{"*Offset -3 , +4"},
         [](ImageParams& s) {
             // A blank before the comma is accepted here, unlike in the '%' line. In '*Offset - 3'
             // below, the sign is used up without digits, so the first offset is 0 and the 3
             // becomes the second one.
             s.geometry.offsetX = -3;
             s.geometry.offsetY = 4;
         }},
        {{"*Offset - 3"}, [](ImageParams& s) { s.geometry.offsetY = 3; }},
        {{"*Offset 5,6", "*OFFSET 1,2"}, [](ImageParams&) {}},
        {{"*Ost 5"}, [](ImageParams& s) { s.geometry.offsetX = 5; }},
        {{"*Ofset 1,2"},
         [](ImageParams& s) {
             // One 'f' is enough, but in '*Offfset' the third one matches no letter that is still
             // expected, so no number is reached. As with '*OFFSET', both offsets then become 0
             // instead of keeping their old values.
             s.geometry.offsetX = 1;
             s.geometry.offsetY = 2;
         }},
        {{"*Offfset 1,2"}, [](ImageParams&) {}},
        {{"*O7"}, [](ImageParams& s) { s.geometry.offsetX = 7; }},
        // *Div
        {{"*Div 8"}, [](ImageParams& s) { s.geometry.divHeight = 8; }},
        {{"*Div 4", "*DIV 8"}, [](ImageParams&) {}},
        {{"*Dv 8"}, [](ImageParams& s) { s.geometry.divHeight = 8; }},
        {{"*Div 4", "*Div"}, [](ImageParams&) {}},
        // *BPP needs "PP" right after the "B"
        {{"*BPP 16"},
         [](ImageParams& s) {
             // Each of the depths 16, 24 and 32 also switches halftone on. '*BPP 8' takes only the
             // depth back and leaves halftone on, while an unknown depth such as 15 changes
             // nothing.
             s.bitsPerPixel = 16;
             s.halftone = true;
         }},
        {{"*bpp24"},
         [](ImageParams& s) {
             s.bitsPerPixel = 24;
             s.halftone = true;
         }},
        {{"*BPP 32"},
         [](ImageParams& s) {
             s.bitsPerPixel = 32;
             s.halftone = true;
         }},
        {{"*BP 16"}, [](ImageParams&) {}},
        {{"*BPP 15"}, [](ImageParams&) {}},
        {{"*BPP"}, [](ImageParams&) {}},
        {{"*B"}, [](ImageParams&) {}},
        {{"*BPP 16", "*BPP 8"}, [](ImageParams& s) { s.halftone = true; }},
        // modes
        {{"*R", "*Halftone"}, [](ImageParams& s) { s.halftone = true; }},
        {{"*halftone"}, [](ImageParams& s) { s.halftone = true; }},
        {{"*HALFTONE"}, [](ImageParams& s) { s.halftone = true; }},
        {{"*H"}, [](ImageParams& s) { s.halftone = true; }},
        {{"*Halftone", "*R"}, [](ImageParams& s) { s.rawIndex = true; }},
        {{"*Halftone", "*raw"}, [](ImageParams& s) { s.rawIndex = true; }},
        {{"*BPP 16", "*R"},
         [](ImageParams& s) {
             // '*R' switches halftone off but keeps the depth. '*Halftone' and '*R' exclude each
             // other, the later one winning, and '*Palette' switches both off even when its file
             // is missing.
             s.bitsPerPixel = 16;
             s.rawIndex = true;
         }},
        {{"*Halftone", "*Palette missing.ZEM"}, [](ImageParams&) {}},
        {{"*R", "*Palette missing.ZEM"}, [](ImageParams&) {}},
        // *Zoom
        {{"*Zoom 3"}, [](ImageParams& s) { s.zoom = 3; }},
        {{"*Zoom 3", "*Zoom"}, [](ImageParams&) {}},
        {{"*Zoom 3", "*zoom 0"}, [](ImageParams&) {}},
        {{"*ZM 2"}, [](ImageParams& s) { s.zoom = 2; }},
        // lines that change nothing
        {{"; *Zoom 3"}, [](ImageParams&) {}},
        {{""}, [](ImageParams&) {}},
        {{"a"}, [](ImageParams&) {}},
        {{":LABEL"}, [](ImageParams&) {}},
        {{"*Assign 16 [1,2,3] NAME"}, [](ImageParams&) {}},
    };
    return cases;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += "«" + line + "» ";
    }
    return out;
}

}  // namespace

// Each line must be accepted, misspelled and meaningless ones included: an odd statement is no
// reason to stop.
TEST(Statements, EachStatementGivesItsImageParams) {
    for (const ParamsCase& c : paramsCases()) {
        StatementHarness h;
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(interpretLine(h.context, line)) << line;
        }
        // Starts from the defaults, so a statement that also touches a field it should leave alone
        // makes the two texts differ.
        ImageParams expected;
        c.expect(expected);
        EXPECT_EQ(describe(h.params), describe(expected)) << joined(c.lines);
    }
}

// The name is not stored where the test could read it, so it is taken from the message about a
// file that cannot be read. That holds only while none of these files exists where the test runs.
TEST(Statements, PaletteFileNameIsTheRestOfTheLineAfterTheOptionalLetters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"*Palette old.ZEM", "old.ZEM"},
        {"*Pltt old.ZEM", "old.ZEM"},  // "ltt" consumed, "A" and "E" passed over
        {"*PALETTE\t old.ZEM", "old.ZEM"},
        {"*Paletteexport.ZEM", "export.ZEM"},  // the letters end after the sixth
        {"*Palette dir\\my file.ZEM", "dir\\my file.ZEM"},
        {"*P", ""},
    };
    for (const auto& [line, file] : cases) {
        StatementHarness h;
        h.lines({line});
        EXPECT_EQ(h.messages, crlf(formatText(sjisText(msg::ImportCannotRead), file.c_str()))) << line;
    }
}

// Verbosity 1 switches the progress lines on. The first color gets its wanted index 16, 'deep
// navy' asks for none and gets 10, the nameless one takes 11, and 300 is out of range and becomes
// 12. The last line repeats the first color, so it gets a second name for index 16 instead of
// index 20.
TEST(Statements, AssignRegistersAndNamesTheColor) {
    StatementHarness h;
    h.run.messages.setVerbosity(1);
    h.lines({"*Assign 16 [255,128,0] ORANGE", "*Assign 16 (1 2 3) deep navy", "*ASSIGN[200,100,50]",
             "*Asgn 300 [9,9,9] big", "*Assign 20 [255,128,0] again"});
    EXPECT_EQ(h.symbolText, crlf("#define ZEM_ORANGE\t16\t\t/* palette (255,128,  0) */\n"
                                 "#define ZEM_DEEP_NAVY\t10\t\t/* palette (  1,  2,  3) */\n"
                                 "#define ZEM_BIG\t12\t\t/* palette (  9,  9,  9) */\n"
                                 "#define ZEM_AGAIN\t16\t\t/* palette (255,128,  0) */\n"));
    EXPECT_EQ(h.messages, crlf("\nZEM_ORANGE 16 RGB(255,128,  0)\nZEM_DEEP_NAVY 10 RGB(  1,  2,  3)"
                               "\nZEM_BIG 12 RGB(  9,  9,  9)\nZEM_AGAIN 16 RGB(255,128,  0)"));
    // The nameless one is registered all the same (index 11, the lowest free one).
    EXPECT_EQ(h.run.registry.registerColor(200, 100, 50, 0), 11);
    // A fresh registry already counts 21 colors. Five lines add only four, since ORANGE and AGAIN
    // share one.
    EXPECT_EQ(h.run.registry.count(), 21 + 4);
}

TEST(Statements, AssignWithoutTripleWarnsAndRegistersNothing) {
    // None of these has a round or square bracket where the color should start; braces do not
    // count as one.
    for (const std::string line : {"*Assign", "*Assign 16", "*Assign 16 ORANGE", "*Assign 16 {1,2,3} X"}) {
        StatementHarness h;
        h.lines({line});
        EXPECT_EQ(h.messages, crlf(sjisText(msg::AssignWithoutColor))) << line;
        EXPECT_EQ(h.symbolText, "") << line;
        EXPECT_EQ(h.run.registry.count(), 21) << line;
    }
}

// 4294967295 still fits 32 bits but would be -1 as a signed number, and 256 is the first index
// past the palette. Neither may be used as an index, so the colors get 10 and 11, the lowest free
// ones. At verbosity 0 the symbol lines are still written, only the progress is silent.
TEST(Statements, AssignWithHugeWantedIndexGetsLowestFreeIndex) {
    StatementHarness h;
    h.run.messages.setVerbosity(0);
    h.lines({"*Assign 4294967295 [1,2,3] A", "*Assign 256 [4,5,6] B"});
    EXPECT_EQ(h.symbolText, crlf("#define ZEM_A\t10\t\t/* palette (  1,  2,  3) */\n"
                                 "#define ZEM_B\t11\t\t/* palette (  4,  5,  6) */\n"));
    EXPECT_EQ(h.messages, "");
}

// Labels and color names go through the same conversion, so one table covers both. A '/' or '*'
// becomes '_' too, which keeps a name from opening or closing a comment in the symbol file. A
// colon alone gives an empty name, and the symbol is then just the prefix.
TEST(Statements, LabelsAndColorNamesBecomeIdentifiers) {
    struct Case {
        const char* line;
        const char* name;
    };
    // Every ASCII byte that cannot stand in a C or Pascal identifier becomes "_", so the
    // symbol file compiles whatever follows the colon or the color.
    const Case cases[] = {{": x", "_X"},
                          {":hero_end", "HERO_END"},
                          {":after hero", "AFTER_HERO"},
                          {":x/*evil", "X__EVIL"},
                          {":a-b.c+d", "A_B_C_D"},
                          {":\ttab\"q\"", "_TAB_Q_"},
                          {":", ""},
                          {"*Assign 20 [1,2,3] my color", "MY_COLOR"},
                          {"*Assign 20 [1,2,3] x*/y", "X__Y"}};
    for (const Case& c : cases) {
        StatementHarness h;
        h.run.counters.patternTotal = 8;
        h.run.messages.setVerbosity(1);
        h.lines({c.line});
        const std::string define = std::string("#define ZEM_") + c.name;
        // The character after the name is part of the search, '(' behind a blank for a label and a
        // tab for a color. Without it a shorter name would also be found at the start of a longer
        // one.
        EXPECT_NE(h.symbolText.find(define + (c.line[0] == ':' ? " (" : "\t")), std::string::npos)
            << c.line << " wrote " << h.symbolText;
        EXPECT_EQ(h.messages.find("\r\nZEM_" + std::string(c.name) + " "), 0U) << c.line << " said " << h.messages;
    }
}

TEST(Statements, LabelUpperCasesOnlySingleByteLetters) {
    // Upper-casing has to go by characters, not bytes: the trail byte 0x61 looks like 'a' but
    // belongs to the character that 0x83 starts, and changing it would give another character. The
    // literals are split after \x83 because the 'a' that follows is a hex digit and would be taken
    // into the escape.
    StatementHarness h(SymbolLanguage::Pascal);
    // "ａ" (full-width a, 0x82 0x81) and a character whose trail byte is "a" (0x83 0x61).
    h.lines(
        {":x\x82\x81y\x83"
         "az"});
    EXPECT_EQ(h.symbolText, crlf("\n  ZEM_X\x82\x81Y\x83"
                                 "aZ = 0;\n\n"));
}

// None of the files exists, so whatever the symbol text holds was written before the open failed.
// A '*' at the end of the line suppresses the constant and the name in the progress line, but the
// file is still tried. Blanks are kept: a leading one turns into '_' in the symbol, and the one
// before the '*' stays in the path.
TEST(Statements, ImageLineWritesConstantAndProgressBeforeItsReaderRuns) {
    struct Case {
        std::string line, path, symbols, progress;
        bool noSymbol;
    };
    const std::vector<Case> cases = {
        {" hero.bmp", " hero.bmp", "#define ZEM__HERO (ZEM_SET_BASE+5)\n", "\nZEM__HERO #5", false},
        {"hero.bmp *", "hero.bmp ", "", "\n#5", true},
        {"hero.bmp*", "hero.bmp", "", "\n#5", true},
        {"..\\img\\Hero.walk.bmp", "..\\img\\Hero.walk.bmp", "#define ZEM_HERO (ZEM_SET_BASE+5)\n", "\nZEM_HERO #5",
         false},
        {"ab", "ab", "#define ZEM_AB (ZEM_SET_BASE+5)\n", "\nZEM_AB #5", false},
        {"; note", "; note", "", "", false},  // first character ";" is a comment
    };
    for (const Case& c : cases) {
        StatementHarness h;
        // The constant is counted from the patterns made so far, so a total of 5 gives both the
        // '+5' and the '#5'.
        h.run.counters.patternTotal = 5;
        const bool ok = h.line(c.line);
        // An empty progress text marks the comment line, the one case that must succeed without
        // trying to open anything.
        if (c.progress.empty()) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(h.messages, "");
            continue;
        }
        // No such file here: whichever reader the line goes to fails to open it.
        EXPECT_FALSE(ok) << c.line;
        EXPECT_EQ(h.run.inputs.lastTried(), c.path) << c.line;
        if (c.noSymbol) {
            EXPECT_EQ(h.symbolText, "") << c.line;
        }
        EXPECT_EQ(h.symbolText, crlf(c.symbols)) << c.line;
        // The progress text has no line end of its own, so the error message continues on the same
        // line.
        EXPECT_EQ(h.messages, crlf(c.progress + "  could not open  Abort.\n")) << c.line;
    }
}

// The '%' line has to come first, because one after '*Offset' or '*Div' would set their values
// back to 0. The missing file makes the last line fail, and the values must still be there
// afterwards.
TEST(Statements, FailedImageLineKeepsOffsetsAndDivision) {
    StatementHarness h;
    h.run.messages.setVerbosity(0);
    EXPECT_FALSE(h.lines({"%16", "*Offset 1,2", "*Div 8", "missing.bmp"}));
    EXPECT_EQ(h.params.geometry.offsetX, 1);
    EXPECT_EQ(h.params.geometry.offsetY, 2);
    EXPECT_EQ(h.params.geometry.divHeight, 8U);
}

// Progress belongs to verbosity 1 alone and is not a threshold: 2 and 3 are as silent as 0. Errors
// appear at every level, and both image lines report one, so the harness goes on after a failing
// line.
TEST(Statements, ProgressLinesOnlyAtVerbosityOne) {
    for (const int verbosity : {0, 2, 3, -1}) {
        StatementHarness h;
        h.run.messages.setVerbosity(verbosity);
        h.lines({"*Assign [1,2,3] C", ":L", "x.bmp*", "y.bmp"});
        EXPECT_EQ(h.messages, crlf("  could not open  Abort.\n  could not open  Abort.\n")) << verbosity;
    }
}

// Only the last four characters count, so '.bmp' alone passes and a trailing blank does not. The
// path 'hero.bmp ' that the line 'hero.bmp *' leaves is therefore not taken for a BMP file.
TEST(ImageLine, BmpDispatchIgnoresAsciiCaseOnly) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"hero.bmp", true},  {"HERO.BMP", true}, {"a.BmP", true},   {".bmp", true}, {"hero.bmp ", false},
        {"hero.dib", false}, {"bmp", false},     {"x.bmpx", false}, {"", false},    {"hero.bmp*", false},
    };
    for (const auto& [path, bmp] : cases) {
        EXPECT_EQ(hasExtension(path, ".bmp"), bmp) << path;
    }
}

// The folder is cut off first, at a backslash or a colon but not at '/', so the dot in
// 'dir.x\name' does no harm. The symbol for 'Hero.walk.bmp' in the test above ends at the first
// dot, as ZEM_HERO, while the display name keeps 'Hero.walk'.
TEST(ImageLine, DisplayNameIsCutAtTheLastDot) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"hero.bmp", "hero"},    {"..\\img\\Hero.walk.bmp", "Hero.walk"},
        {"C:font.fnt", "font"},  {"img/hero.bmp", "img/hero"},
        {"title", "title"},      {"dir.x\\name", "name"},
        {" hero.bmp ", " hero"}, {"a\\", ""},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(imageDisplayName(path), name) << path;
    }
}

// A cell size wins over a division count, and with neither the cell is the whole image. The
// division rounds down: 100 / 3 gives 33, and 100 / 200 gives 0, a cell without pixels that
// callers must be ready for.
TEST(ImageLine, CellExtentFromCellSizeOrDivisions) {
    EXPECT_EQ(cellExtent(32, 3, 100), 32U);
    EXPECT_EQ(cellExtent(0, 3, 100), 33U);
    EXPECT_EQ(cellExtent(0, 0, 100), 100U);
    EXPECT_EQ(cellExtent(0, 200, 100), 0U);
}

// Whether the images of a line are converted (and so keyed by value) follows the
// halftone flag and the depth, whatever statement came last.
TEST(ImageLine, StatementsDecideWhetherImagesConvert) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool converts;
    };
    // Either a depth above 8 or the halftone flag is enough. '*R' and '*Palette' clear the flag,
    // but a depth of 16 or 32 still converts; '*BPP 8' resets the depth, but the flag it leaves on
    // does the same.
    const std::vector<Case> cases = {
        {"indexed with a key color", {"*[1,2,3]"}, false},
        {"indexed with a key index", {"*17"}, false},
        {"halftone at 8 bits", {"*[1,2,3]", "*Halftone"}, true},
        {"direct color", {"*[1,2,3]", "*BPP 16"}, true},
        {"direct color after *R", {"*[1,2,3]", "*BPP 16", "*R"}, true},
        {"direct color after *Palette", {"*BPP 32", "*Palette none"}, true},
        {"halftone left on by *BPP 8", {"*BPP 24", "*BPP 8"}, true},
    };
    for (const Case& c : cases) {
        StatementHarness h;
        for (const std::string& line : c.lines) {
            h.line(line);
        }
        EXPECT_EQ(h.params.converts(), c.converts) << c.what;
    }
}

// Half-typed statements must be accepted like whole ones, for example '*Offset -' with a sign and
// no digits, or ':x' with only the lead byte of a two-byte character. Image lines are left out
// because they would fail on their missing files.
TEST(Statements, EveryPrefixOfEveryStatementIsSafe) {
    const std::vector<std::string> lines = {
        "%24+1,32+2",      "%/4,/2",     "*Assign 16 [255,128,0] ORANGE",
        "*Offset -3 , +4", "*BPP 16",    "*Div 8",
        "*Zoom 3",         "*(1 2 3]",   "*Palette x.ZEM",
        ":x\x82\x81y",     "*Ofset 1,2", "*-",
        "*Assign\x82",
    };
    for (const std::string& line : lines) {
        // The bound includes the full length, so the empty line and the whole statement are both
        // tested.
        for (std::size_t n = 0; n <= line.size(); ++n) {
            StatementHarness h;
            h.run.messages.setVerbosity(1);
            // The view ends at n, but the rest of the statement still follows it in memory with no
            // '\0' between. The interpreter therefore has to go by the length of the view and
            // cannot count on a terminator.
            EXPECT_TRUE(interpretLine(h.context, std::string_view(line).substr(0, n))) << line.substr(0, n);
        }
    }
}
