// The documentation holds: the man pages render without a warning, the examples in
// README.md and man zem work as written on the demo's images, README's make rule on a
// fresh tree, the hex dump in man 5 zem is what zem writes, the font of man 5 zem-bfnt
// is what tools/zemfont makes and zem reads as the page says, the example program of
// man zem_loader compiles and prints what the page shows, and every place that states
// the version states the release's.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/archive_check.hpp"
#include "support/bmp_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/test_support.hpp"
#include "zem_loader.h"
#include "zem_version.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// The man page examples and README.md are read from the source tree. The version test reads the
// page titles, zemloader.pc and zemConfigVersion.cmake from the build tree instead, so the build
// has to have produced them.
const fs::path kSourceDir = ZEM_SOURCE_DIR;
const fs::path kBuildDir = ZEM_BUILD_DIR;

// std::getline drops the line feed, so text ending in a newline yields no extra empty line at the
// end. A carriage return stays on its line, and empty text gives an empty list.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lines strictly between the line `begin` and the next line `end`.
std::vector<std::string> linesBetween(const std::string& text, const std::string& begin, const std::string& end) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : linesOf(text)) {
        // Both markers are compared with the whole line. An `end` line before `begin` is ignored,
        // and a second `begin` line inside the block counts as content.
        if (!inside) {
            inside = line == begin;
        } else if (line == end) {
            return out;
        } else {
            out.push_back(line);
        }
    }
    // Reached when `begin` never appears and also when the text runs out before `end`. The lines
    // gathered so far are dropped, so a caller gets an empty list and not a block cut short at
    // some unknown place.
    ADD_FAILURE() << "no lines between '" << begin << "' and '" << end << "'";
    return {};
}

// A line of a man page's literal block as it reads: escapes undone, font changes dropped.
std::string unescapeRoff(std::string line) {
    // The replacements run in this order over the whole line, and the escape for the backslash has
    // to stay last. Done first, it would turn `\e&` into `\&`, which the later pass would then
    // delete.
    const std::vector<std::pair<std::string, std::string>> escapes = {{"\\f(CR", ""}, {"\\fR", ""}, {"\\(aq", "'"},
                                                                      {"\\-", "-"},   {"\\&", ""},  {"\\e", "\\"}};
    for (const auto& [from, to] : escapes) {
        // The search resumes just behind the inserted text, so a replacement is not scanned again
        // for the same escape. With an empty replacement it resumes at the same position, which
        // catches two font changes in a row.
        for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size())) {
            line.replace(at, from.size(), to);
        }
    }
    return line;
}

// The literal lines of a page section (roff requests and comments left out).
std::string literalText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // The raw line is tested before its escapes are undone, so a literal line that begins with
        // `\&.` keeps its dot and is not taken for a request. The empty check comes first because
        // front() on an empty string is undefined; empty lines are kept as blank lines.
        if (!line.empty() && line.front() == '.') {
            continue;
        }
        text += unescapeRoff(line) + "\n";
    }
    return text;
}

// Takes pairs separated by white space, so "0a 0b" gives the two bytes 10 and 11. std::stoul
// throws on text that is not a number; the callers pass only what their regular expressions have
// already matched as hex pairs.
Bytes hexBytes(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    for (std::string pair; in >> pair;) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return out;
}

// ---- the archive example of man 5 zem ----------------------------------------------

// The example's images and settings files, as the page describes them.
void writeFormatExample(const TempDir& dir) {
    // Three tests build on these exact files, and the dump in the page depends on the values here.
    // Changing a pixel, a palette entry or a settings line means redoing the dump in the page and,
    // for ab.txt, checking the output shown for the loader's example program as well.
    BmpFixture indexed;
    indexed.width = 8;
    indexed.height = 2;
    indexed.colorsUsed = 4;
    indexed.palette = {bgr(255, 0, 255), bgr(200, 40, 40), bgr(40, 200, 40), bgr(40, 40, 200)};
    indexed.pixels = {0, 1, 1, 0, 3, 3, 3, 3, 2, 0, 0, 2, 1, 2, 1, 2};
    writeBmp(dir / "ab.bmp", indexed);
    writeText(dir / "ab.txt", "*0\n%4,2\nab.bmp\n");

    // The first of the two pixels has the color that deep.txt names as [255,0,255]; the second,
    // pure red, does not. Pixels are given as 0xRRGGBB.
    BmpFixture deep;
    deep.width = 2;
    deep.bitCount = 24;
    deep.pixels = {0xFF00FF, 0xFF0000};
    writeBmp(dir / "key.bmp", deep);
    writeText(dir / "deep.txt", "*BPP 16\n*[255,0,255]\nkey.bmp\n");
}

TEST(ManPages, ArchiveFormatExampleIsWhatZemWrites) {
    TempDir dir;
    writeFormatExample(dir);
    // The archive takes its name from the settings file, so ab.txt leaves ab.ZEM. Both runs are
    // asserted because everything below reads the two archives.
    ASSERT_EQ(runZemBinary(dir.path(), {"ab.txt"}).exitStatus, 0);
    ASSERT_EQ(runZemBinary(dir.path(), {"deep.txt"}).exitStatus, 0);
    const Bytes archive = readBytes(dir / "ab.ZEM");
    const Bytes deep = readBytes(dir / "deep.ZEM");
    const std::string page = readText(kSourceDir / "man" / "zem.5");
    EXPECT_NE(page.find("writes is " + std::to_string(archive.size())), std::string::npos);

    // Matches an offset of eight hex digits, a colon and the bytes, with an optional font change
    // at either end. The page's last dump line gives offset 0x450 and twelve bytes.
    const std::regex dumpLine(R"(^(?:\\f\(CR)?([0-9a-f]{8}): ((?:[0-9a-f]{2} ?)+?)(?:\\fR)?$)");
    // Lines made of nothing but hex pairs are collected in page order as the record of deep.ZEM. A
    // line of prose that consists solely of such pairs would be collected too, so the page must
    // not contain one.
    const std::regex bareLine(R"(^(?:\\f\(CR)?((?:[0-9a-f]{2} )*[0-9a-f]{2})(?:\\fR)?$)");
    std::size_t dumpLines = 0;
    Bytes deepRecord;
    for (const std::string& line : linesOf(page)) {
        std::smatch match;
        if (std::regex_match(line, match, dumpLine)) {
            const std::size_t offset = std::stoul(match[1].str(), nullptr, 16);
            const Bytes shown = hexBytes(match[2].str());
            // This has to stop the test, not just record a failure: the comparison below forms
            // iterators at offset + shown.size(), which must not lie beyond the archive's end.
            ASSERT_LE(offset + shown.size(), archive.size()) << line;
            EXPECT_EQ(Bytes(archive.begin() + static_cast<std::ptrdiff_t>(offset),
                            archive.begin() + static_cast<std::ptrdiff_t>(offset + shown.size())),
                      shown)
                << line;
            ++dumpLines;
        } else if (std::regex_match(line, match, bareLine)) {
            const Bytes shown = hexBytes(match[1].str());
            deepRecord.insert(deepRecord.end(), shown.begin(), shown.end());
        }
    }
    // The count keeps the loop from passing without having compared anything, for instance after a
    // change in the page's layout that the expression no longer matches. It has to be updated when
    // the dump gains or loses a line.
    EXPECT_EQ(dumpLines, 13U);
    // The dump ends with the archive's last byte.
    EXPECT_NE(page.find("00000450: 0a 0b 0a 0b 00 00 04 00 0c 0c 0c 0c\\fR"), std::string::npos);
    // 0x45C is the offset of the last dump line plus its twelve bytes, 0x450 + 0xC, or 1116 bytes.
    EXPECT_EQ(archive.size(), 0x45CU);
    // Makes sure that the range from byte 1036 to the end is valid and not empty. Without it, a
    // short file would give a bad iterator, and an archive of exactly 1036 bytes would equal a
    // page with no record lines at all.
    ASSERT_GT(deep.size(), 1036U);
    EXPECT_EQ(deepRecord, Bytes(deep.begin() + 1036, deep.end()));
}

// ---- the font example of man 5 zem-bfnt ---------------------------------------------

// The bytes of a dump whose lines follow each other from offset 0 (xxd -g1 lines).
Bytes contiguousDump(const std::string& page) {
    const std::regex dumpLine(R"(^(?:\\f\(CR)?([0-9a-f]{8}): ((?:[0-9a-f]{2} ?)+?)(?:\\fR)?$)");
    Bytes bytes;
    for (const std::string& line : linesOf(page)) {
        std::smatch match;
        if (std::regex_match(line, match, dumpLine)) {
            // The printed offset must equal the number of bytes gathered so far: after a first
            // line of 16 bytes the next one has to read 00000010. A missing, doubled or misplaced
            // line in the page therefore shows up at its own offset.
            EXPECT_EQ(std::stoul(match[1].str(), nullptr, 16), bytes.size()) << line;
            const Bytes shown = hexBytes(match[2].str());
            bytes.insert(bytes.end(), shown.begin(), shown.end());
        }
    }
    return bytes;
}

TEST(ManPages, FontFormatExampleIsWhatZemfontMakesAndZemReads) {
    if (!toolAvailable("python3")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const std::string page = readText(kSourceDir / "man" / "zem-bfnt.5");
    const Bytes dump = contiguousDump(page);
    EXPECT_NE(page.find(std::to_string(dump.size()) + " bytes"), std::string::npos);

    // The picture as the page describes it.
    TempDir dir;
    PngFixture grid;
    // Two cells of 4 x 3 side by side. Color type 3 is PNG's indexed color, and the single alpha
    // value makes palette entry 0, the magenta, transparent; entries without an alpha value are
    // opaque in PNG.
    grid.width = 8;
    grid.height = 3;
    grid.colorType = 3;
    grid.palette = {{{255, 0, 255}}, {{255, 255, 255}}, {{255, 0, 0}}, {{0, 0, 255}}};
    grid.paletteAlpha = {0};
    // The samples run row by row across both cells: the top row is 0 1 1 0 for the first glyph and
    // 1 1 3 0 for the second.
    grid.samples = {0, 1, 1, 0, 1, 1, 3, 0, 1, 2, 2, 1, 1, 3, 1, 0, 1, 0, 0, 1, 1, 1, 3, 0};
    writePng(dir / "ab.png", grid);
    // The command is searched in the page's raw text, hence the escaped hyphens. The arguments of
    // the run below repeat it by hand, so the two have to be changed together.
    const std::string command = "tools/zemfont \\-\\-cell 4x3 \\-\\-first 0x41 ab.png ab.fnt";
    ASSERT_NE(page.find(command), std::string::npos);
    const RunResult made = runProgram(
        dir.path(), "python3",
        {(kSourceDir / "tools" / "zemfont").string(), "--cell", "4x3", "--first", "0x41", "ab.png", "ab.fnt"}, true);
    ASSERT_EQ(made.exitStatus, 0) << made.errors;
    EXPECT_EQ(readBytes(dir / "ab.fnt"), dump);

    writeText(dir / "font.txt", "ab.fnt\n");
    const RunResult r = runZemBinary(dir.path(), {"font.txt"});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    const std::string symbols = readText(dir / "font.ZEH");
    // Each line the page shows is looked up on its own, so neither the order nor the completeness
    // of the excerpt is checked. The appended line end makes the shown text reach to the end of a
    // line in font.ZEH.
    for (const std::string& line : linesBetween(page, ".\\\" font.ZEH begins", ".\\\" font.ZEH ends")) {
        if (line.empty() || line.front() == '.') {
            continue;
        }
        const std::string shown = unescapeRoff(line);
        EXPECT_NE(symbols.find(shown + "\r\n"), std::string::npos) << shown << " in\n" << symbols;
    }
    ArchiveContents contents;
    ASSERT_TRUE(soundArchiveFile(dir / "font.ZEM", &contents));
    ASSERT_EQ(contents.patterns.size(), 2U);
    for (const DecodedPattern& glyph : contents.patterns) {
        EXPECT_EQ(glyph.width, 4);
        EXPECT_EQ(glyph.height, 3);
    }
    // 'A': 0 1 1 0 on top, transparent where the picture is magenta.
    EXPECT_FALSE(contents.patterns[0].opaque(0, 0));
    EXPECT_TRUE(contents.patterns[0].opaque(1, 0));
    // The second glyph starts with sample 1 in its top left corner and ends with sample 0 at x 3,
    // y 2, its bottom right corner.
    EXPECT_TRUE(contents.patterns[1].opaque(0, 0));
    EXPECT_FALSE(contents.patterns[1].opaque(3, 2));
}

// ---- the version, the same everywhere -----------------------------------------------

// The first line of `text` that starts with `prefix`, without the prefix.
std::string afterPrefix(const std::string& text, const std::string& prefix) {
    // rfind with position 0 can match only at the start of the line, so "## " does not match a
    // "### " heading. When nothing matches, the returned text names the prefix, and the caller's
    // comparison fails with a readable message.
    for (const std::string& line : linesOf(text)) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size());
        }
    }
    return "(no line " + prefix + ")";
}

TEST(Version, EveryPlaceStatesTheReleasesVersion) {
    const std::string version = ZEM_VERSION;
    ASSERT_TRUE(std::regex_match(version, std::regex(R"([0-9]+\.[0-9]+\.[0-9]+)"))) << version;
    const std::string changelog = readText(kSourceDir / "CHANGELOG.md");
    // The first second-level heading has to be the bare version: a date behind the number or a
    // heading for unreleased changes above it fails here.
    EXPECT_EQ(afterPrefix(changelog, "## "), version) << "the newest section of CHANGELOG.md";
    for (const char* page : {"zem.1", "zemdump.1", "zem.5", "zem-bfnt.5", "zem_loader.3"}) {
        const std::string title = linesOf(readText(kBuildDir / "man" / page)).at(0);
        // The closing quote belongs to the search, as it keeps version 1.2.3 from being found in a
        // title that says 1.2.30.
        EXPECT_NE(title.find("\"zem " + version + "\""), std::string::npos) << page << ": " << title;
    }
    EXPECT_EQ(afterPrefix(readText(kBuildDir / "zemloader.pc"), "Version: "), version);
    EXPECT_NE(readText(kBuildDir / "zemConfigVersion.cmake").find("set(PACKAGE_VERSION \"" + version + "\")"),
              std::string::npos);
    EXPECT_EQ(std::to_string(ZEM_LOADER_VERSION_MAJOR) + "." + std::to_string(ZEM_LOADER_VERSION_MINOR) + "." +
                  std::to_string(ZEM_LOADER_VERSION_PATCH),
              version);

    TempDir dir;
    // A result of 0 means that the output begins with this line; text after it is allowed.
    EXPECT_EQ(runZemBinary(dir.path(), {"--version"}).output.rfind("zem " + version + "\n", 0), 0U);
    writeFormatExample(dir);
    ASSERT_EQ(runZemBinary(dir.path(), {"ab.txt"}).exitStatus, 0);
    // The trailing space ends the number here, as the quote does in the page titles.
    EXPECT_NE(readText(dir / "ab.ZEH").find("ZEM32(Win32): bmp(s) to ZEM converter / zem " + version + " "),
              std::string::npos);
}

// ---- the example program of man zem_loader -------------------------------------------

TEST(ManPages, LoaderExampleCompilesAndPrintsWhatThePageShows) {
    if (!toolAvailable(ZEM_C_COMPILER)) {
        GTEST_SKIP() << "no C compiler at " << ZEM_C_COMPILER;
    }
    const std::string page = readText(kSourceDir / "man" / "zem_loader.3");
    const std::string program = literalText(linesBetween(page, ".\\\" zeminfo.c begins", ".\\\" zeminfo.c ends"));
    const std::string expected =
        literalText(linesBetween(page, ".\\\" zeminfo output begins", ".\\\" zeminfo output ends"));
    // linesBetween returns nothing when a marker is missing, so this stops the test before an
    // empty program reaches the compiler.
    ASSERT_NE(program.find("int main("), std::string::npos);
    // The compile line the page gives, with the build tree's header and library.
    EXPECT_NE(page.find("cc \\-std=c99 \\-Wall \\-o zeminfo zeminfo.c \\-lzemloader"), std::string::npos);

    TempDir dir;
    writeFormatExample(dir);
    ASSERT_EQ(runZemBinary(dir.path(), {"ab.txt"}).exitStatus, 0);
    writeText(dir / "zeminfo.c", program);
    // Stricter than the line in the page: -Wextra, -pedantic and -Werror make a warning in the
    // example fail the test. The library stands after the source because a linker takes from a
    // static library only what earlier inputs still need.
    std::vector<std::string> compileLine = {
        "-std=c99", "-Wall",   "-Wextra",   "-pedantic",       "-Werror", "-I", ZEM_LOADER_INCLUDE_DIR,
        "-o",       "zeminfo", "zeminfo.c", ZEM_LOADER_LIBRARY};
    // A library built with a sanitizer needs the same flag when the program is linked. An unset
    // flag is left out, since an empty string would still be passed as an argument of its own.
    if (std::string_view(ZEM_SANITIZER_FLAG).size() > 0) {
        compileLine.emplace_back(ZEM_SANITIZER_FLAG);
    }
    const RunResult compiled = runProgram(dir.path(), ZEM_C_COMPILER, compileLine, true);
    ASSERT_EQ(compiled.exitStatus, 0) << compiled.output << compiled.errors;
    const RunResult shown = runProgram(dir.path(), (dir / "zeminfo").string(), {"ab.ZEM"}, true);
    EXPECT_EQ(shown.exitStatus, 0) << shown.errors;
    // Compares the complete output. literalText ends each line with a newline, so the program has
    // to end its last line with one too.
    EXPECT_EQ(shown.output, expected);

    // Five bytes are enough to send the example program down its error path: it must exit with 1
    // and name the file and the error on its error stream.
    writeText(dir / "broken.ZEM", "ZEM:8");
    const RunResult refused = runProgram(dir.path(), (dir / "zeminfo").string(), {"broken.ZEM"}, true);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errors.find("broken.ZEM: ZEM_E_TOO_SHORT: "), std::string::npos) << refused.errors;
}

// ---- rendering -------------------------------------------------------------------------

TEST(ManPages, EveryPageRendersWithoutAWarning) {
    if (!toolAvailable("man")) {
        GTEST_SKIP() << "man is not installed";
    }
    std::vector<fs::path> pages;
    // The directory is scanned and not listed by name, so a new page is covered as soon as it is
    // added. Anything else put in this directory would be handed to man as well.
    for (const auto& entry : fs::directory_iterator(kSourceDir / "man")) {
        pages.push_back(entry.path());
    }
    // A lower bound is enough here; it keeps the loop from passing on an empty directory.
    ASSERT_GE(pages.size(), 4U);
    TempDir dir;
    for (const fs::path& page : pages) {
        // The fixed width and locale keep the rendering, and with it the warnings about lines that
        // do not fit, independent of the terminal and the user's settings.
        const RunResult r = runProgram(
            dir.path(), "env", {"MANWIDTH=80", "LC_ALL=C.UTF-8", "man", "--warnings", "-l", page.string()}, true);
        EXPECT_EQ(r.exitStatus, 0) << page;
        // man can report a warning and still exit with 0, so the error stream is checked
        // separately. The search for SEE ALSO then shows that the page was really rendered.
        EXPECT_EQ(r.errors, "") << page;
        EXPECT_NE(r.output.find("SEE ALSO"), std::string::npos) << page;
    }
}

// ---- the short example of README.md and man zem ------------------------------------------

// The indented block that follows the heading `heading` in README.md.
std::string readmeExample(const std::string& heading) {
    std::string block;
    bool inside = false;
    for (const std::string& line : linesOf(readText(kSourceDir / "README.md"))) {
        // Text between the heading and the block is skipped because the loop ends only once the
        // block has content. Blank lines inside the block are dropped, and the first unindented
        // line behind it ends it. Without the heading the result is empty, which
        // expectShortExampleWorks rejects.
        if (line == heading) {
            inside = true;
        } else if (inside && line.rfind("    ", 0) == 0) {
            block += line.substr(4) + "\n";
        } else if (inside && !line.empty() && !block.empty()) {
            break;
        }
    }
    return block;
}

std::string manExample() {
    const std::string page = readText(kSourceDir / "man" / "zem.1");
    // The marker is a comment in the page's source and has to match the whole line; the example
    // ends at the next .RE request.
    const std::string marker = ".\\\" The test suite runs this example on the images of examples/assets.";
    return literalText(linesBetween(page, marker, ".RE"));
}

// The example gives 8 hero patterns (32 x 32, a 1-pixel gap between the cells) and
// 8 item patterns (16 x 16), all with the sheets' background transparent.
void expectShortExampleWorks(const std::string& settings) {
    SCOPED_TRACE(settings);
    // A failed assertion leaves only this function, so the test still goes on to the second
    // example, and the trace tells which of the two failed.
    ASSERT_NE(settings.find("hero.bmp"), std::string::npos);
    TempDir dir;
    for (const char* image : {"hero.bmp", "items.bmp"}) {
        fs::copy_file(kSourceDir / "examples" / "assets" / image, dir / image);
    }
    writeText(dir / "sprites.txt", settings);
    const RunResult r = runZemBinary(dir.path(), {"sprites.txt"});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(r.output.find("Abort"), std::string::npos) << r.output;
    const std::string header = readText(dir / "sprites.ZEH");
    // The heroes take patterns 0 to 7, so END is 8, one past the last, and the eight items bring
    // the total to 16. The item sheet gets no names of its own, which the check for ITEMS below
    // confirms.
    for (const char* line : {"#define ZEM_ORANGE\t16\t", "#define ZEM_HERO (ZEM_SPRITES_BASE+0)\r\n",
                             "#define ZEM_HERO_WIDTH  32\r\n", "#define ZEM_HERO_HEIGHT 32\r\n",
                             "#define ZEM_HERO_END (ZEM_SPRITES_BASE+8)\r\n", "#define ZEM_SPRITES_TOTAL 16\r\n"}) {
        EXPECT_NE(header.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(header.find("ITEMS"), std::string::npos);

    ArchiveContents contents;
    ASSERT_TRUE(soundArchiveFile(dir / "sprites.ZEM", &contents));
    ASSERT_EQ(contents.patterns.size(), 16U);
    for (std::uint32_t n = 0; n < 8; ++n) {
        const DecodedPattern& hero = contents.patterns[n];
        ASSERT_EQ(hero.width, 32);
        ASSERT_EQ(hero.height, 32);
        // Every frame stands on a line at x 8 to 24 of its bottom row: the cells are
        // cut at the right places, and the background around it is transparent.
        for (std::uint32_t x = 0; x < 32; ++x) {
            // Both ends of the line count: 17 pixels, x 8 and x 24 included. A cell cut one pixel
            // too far left or right would fail at one of them.
            EXPECT_EQ(hero.opaque(x, 31), x >= 8 && x <= 24) << "hero " << n << " x " << x;
        }
        EXPECT_FALSE(hero.opaque(0, 0)) << "hero " << n;
    }
    for (std::uint32_t n = 8; n < 16; ++n) {
        const DecodedPattern& item = contents.patterns[n];
        ASSERT_EQ(item.width, 16);
        ASSERT_EQ(item.height, 16);
        EXPECT_TRUE(item.opaque(8, 8)) << "item " << n;
        EXPECT_FALSE(item.opaque(0, 0)) << "item " << n;
        EXPECT_FALSE(item.opaque(15, 15)) << "item " << n;
    }
}

TEST(Docs, ShortExampleWorksAsWrittenOnTheDemoImages) {
    expectShortExampleWorks(readmeExample("## A short example"));
    expectShortExampleWorks(manExample());
}

// The fenced block of README.md that opens with "```<language>".
std::string readmeFence(const std::string& language) {
    std::string block;
    bool inside = false;
    for (const std::string& line : linesOf(readText(kSourceDir / "README.md"))) {
        // Unlike readmeExample this keeps blank lines and indentation, since make needs the tabs
        // in front of its recipe lines. The block ends at the first closing fence, and the result
        // is empty if no fence opens with this language.
        if (!inside && line == "```" + language) {
            inside = true;
        } else if (inside && line == "```") {
            break;
        } else if (inside) {
            block += line + "\n";
        }
    }
    return block;
}

// The make rule of "Using zem in your build", on a fresh tree: no build folder yet.
TEST(Docs, MakeRuleWorksOnAFreshTree) {
    if (!toolAvailable("make")) {
        GTEST_SKIP() << "make is not installed";
    }
    const std::string rule = readmeFence("make");
    ASSERT_NE(rule.find("--depfile build/sprites.d"), std::string::npos) << rule;
    TempDir dir;
    // Only art is created. The build folder is left to the rule, because a fresh checkout would
    // not have it either.
    fs::create_directory(dir / "art");
    fs::copy_file(kSourceDir / "examples" / "assets" / "hero.bmp", dir / "art" / "hero.bmp");
    writeText(dir / "art" / "sprites.txt", "%32+1\nhero.bmp\n");
    writeText(dir / "Makefile", rule);
    // Puts the folder of the binary under test first, so the rule's plain `zem` is that binary and
    // not an installed one. The inherited PATH is replaced, not extended.
    const std::string path = "PATH=" + fs::path(ZEM_BINARY).parent_path().string() + ":/usr/bin:/bin";
    const RunResult first = runProgram(dir.path(), "/usr/bin/env", {path, "make"}, true);
    ASSERT_EQ(first.exitStatus, 0) << first.output << first.errors;
    EXPECT_TRUE(soundArchiveFile(dir / "build" / "sprites.ZEM"));
    EXPECT_TRUE(fs::is_regular_file(dir / "build" / "sprites.ZEH"));
    EXPECT_TRUE(fs::is_regular_file(dir / "build" / "sprites.d"));
    // With nothing changed in between, the second run must find its targets up to date. make
    // prints the recipes it runs, so "zem " in the output would mean that the archive was
    // converted again.
    const RunResult again = runProgram(dir.path(), "/usr/bin/env", {path, "make"}, true);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.output.find("zem "), std::string::npos) << again.output;
}

}  // namespace
}  // namespace zem::test
