// zemdump end to end: listings, --check exit codes and the PNG pictures, read back
// with libspng and compared pixel by pixel.
#ifdef ZEM_HAVE_ZEMDUMP

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/archive_builder.hpp"
#include "support/picture.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"

using namespace zem::test;

namespace {

// The status starts at -1, which no exited program can report.
struct DumpResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs zemdump inside `dir`, so arguments and the names in its messages stay relative and can be
// compared as fixed text.
DumpResult runDump(const TempDir& dir, const std::vector<std::string>& args) {
    const RunResult r = runProgram(dir.path(), ZEMDUMP_BINARY, args, true);
    DumpResult result;
    result.exitStatus = r.exitStatus;
    result.out = r.output;
    result.err = r.errors;
    return result;
}

// Palette colors of the fixture.
constexpr Rgba kIndex3{200, 0, 0, 255};
// The number in such a name is the palette index that sheetFixture gives the color to.
constexpr Rgba kIndex4{0, 200, 0, 255};
constexpr Rgba kIndex5{10, 20, 30, 255};
constexpr Rgba kIndex6{0, 0, 200, 255};
constexpr Rgba kIndex7{192, 192, 192, 255};

// Three patterns: the worked run-coded 4 x 2 record "AB", the worked short-form 3 x 1
// record, and a 24-bit 10 x 1 pattern, red, eight transparent pixels, blue.
Bytes sheetFixture() {
    // Entries 3 to 7 hold the colors that the two 8-bit patterns show in the pictures. The
    // listings account for the whole palette: 6 registered, 1 filled and 249 unused make 256.
    Bytes palette = zeroPalette();
    setPaletteEntry(palette, 3, kIndex3.r, kIndex3.g, kIndex3.b);
    setPaletteEntry(palette, 4, kIndex4.r, kIndex4.g, kIndex4.b);
    setPaletteEntry(palette, 5, kIndex5.r, kIndex5.g, kIndex5.b);
    setPaletteEntry(palette, 6, kIndex6.r, kIndex6.g, kIndex6.b);
    setPaletteEntry(palette, 7, kIndex7.r, kIndex7.g, kIndex7.b);
    // The one entry set with flag 0xFF. The listing counts it as filled, and the JSON shows it as
    // [1, 2, 3, 255], where entry 5 ends in 0.
    setPaletteEntry(palette, 200, 1, 2, 3, 0xFF);
    PatternPixels wide;
    wide.width = 10;
    wide.height = 1;
    wide.bitsPerPixel = 24;
    wide.name = "wide";
    // Ten pixels of three bytes.
    wide.pixels.assign(30, 0);
    wide.pixels[2] = 255;   // pixel 0: blue, green, red = 0, 0, 255
    // Pixel 9 starts at byte 9 x 3 = 27, and blue comes first.
    wide.pixels[27] = 255;  // pixel 9: blue 255
    // One flag per pixel. Pixels 1 to 8 are black and transparent, which the color bytes alone
    // would not say.
    wide.opaque = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    wide.tcolor = 0;
    // The order here gives the pattern numbers 0, 1 and 2 that the tests ask for. The records take
    // 52, 20 and 44 bytes, 116 in all, after 1036 bytes of header and palette.
    return buildArchive({workedRunCodedRecord(), workedShortRecord(), encodeRecord(wide)}, palette);
}

// Expands a picture drawn in characters: each character one pixel.
Picture pictureFrom(const std::vector<std::string>& rows, const std::map<char, Rgba>& colors) {
    Picture picture;
    picture.height = static_cast<std::uint32_t>(rows.size());
    // The width is that of the first row, so there must be at least one row, and the others must
    // be equally long.
    picture.width = static_cast<std::uint32_t>(rows.front().size());
    for (const std::string& row : rows) {
        for (char ch : row) {
            // at() throws for a character without a color, so a slip in a drawing fails the test
            // and does not become a black pixel.
            picture.pixels.push_back(colors.at(ch));
        }
    }
    return picture;
}

// A failed ASSERT leaves this function but not the test that called it.
void expectSamePicture(const Picture& actual, const Picture& expected) {
    // Both sizes are settled before the loops, which index both pictures with the expected width.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    for (std::uint32_t y = 0; y < expected.height; ++y) {
        for (std::uint32_t x = 0; x < expected.width; ++x) {
            const Rgba& a = actual.pixels[y * expected.width + x];
            const Rgba& e = expected.pixels[y * expected.width + x];
            // The int casts make the channels print as numbers; as bytes they would come out as
            // characters.
            EXPECT_EQ(a, e) << "pixel (" << x << ", " << y << "): got " << int(a.r) << "," << int(a.g) << ","
                            << int(a.b) << "," << int(a.a) << " expected " << int(e.r) << "," << int(e.g) << ","
                            << int(e.b) << "," << int(e.a);
        }
    }
}

// '#' is the grid, '.' the part of a cell its pattern leaves free, 'L' and 'D' the light and dark
// squares behind transparent pixels. '_' is full transparency, which a single pattern keeps. The
// other letters are pattern colors.
const std::map<char, Rgba> kSheetColors = {
    {'#', {0x40, 0x40, 0x40, 255}},
    {'.', {0x20, 0x20, 0x20, 255}},
    {'L', {0xCC, 0xCC, 0xCC, 255}},
    {'D', {0x99, 0x99, 0x99, 255}},
    {'c', kIndex3},
    {'d', kIndex4},
    {'a', kIndex5},
    {'e', kIndex6},
    {'b', kIndex7},
    {'R', {255, 0, 0, 255}},
    {'B', {0, 0, 255, 255}},
    {'_', {0, 0, 0, 0}},
};

}  // namespace

// The expected picture is 1 + 10 + 1 + 10 + 1 = 23 pixels wide and 1 + 2 + 1 + 2 + 1 = 7 high,
// with the fourth cell empty. The checkerboard is counted from the pattern's own corner: in the
// 24-bit pattern pixels 1 to 7 are light, and pixel 8, the first of the next square, is dark.
TEST(ZemdumpSheet, GoldenSheetPixelByPixel) {
    TempDir dir;
    writeBytes(dir / "set.ZEM", sheetFixture());
    const DumpResult r = runDump(dir, {"--columns", "2", "--sheet", "sheet.png", "set.ZEM"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Cells of 10 x 2 (the widest and the tallest pattern), two across, a grid line
    // around each; transparent pixels over a checkerboard of 8-pixel squares.
    const Picture expected = pictureFrom(
        {
            "#######################",
            "#LaaL......#cde.......#",
            "#bLLb......#..........#",
            "#######################",
            "#RLLLLLLLDB#..........#",
            "#..........#..........#",
            "#######################",
        },
        kSheetColors);
    expectSamePicture(readPngPicture(dir / "sheet.png"), expected);
}

TEST(ZemdumpSheet, ScaledSinglePatternKeepsTransparency) {
    TempDir dir;
    writeBytes(dir / "set.ZEM", sheetFixture());
    // Doubling the 4 x 2 pattern gives 8 x 4 pixels. There is no grid and no checkerboard in this
    // mode, so transparent pixels must be read back with alpha 0.
    const DumpResult r = runDump(dir, {"--scale", "2", "--pattern", "0", "ab.png", "set.ZEM"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const Picture expected = pictureFrom(
        {
            "__aaaa__",
            "__aaaa__",
            "bb____bb",
            "bb____bb",
        },
        kSheetColors);
    expectSamePicture(readPngPicture(dir / "ab.png"), expected);
}

TEST(ZemdumpSheet, PatternOutOfRangeFails) {
    TempDir dir;
    writeBytes(dir / "set.ZEM", sheetFixture());
    // The fixture's patterns are 0 to 2, so 3 is the first number out of range.
    const DumpResult r = runDump(dir, {"--pattern", "3", "p.png", "set.ZEM"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("there is no pattern 3"), std::string::npos) << r.err;
    // The refusal must come before the output is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "p.png"));
}

// The page groups the fixture's patterns by their records: the short record without a
// name joins the named one before it, the 24-bit record starts its own group; an archive
// without patterns has no group and still its palette.
TEST(ZemdumpPage, RecordsWithoutANameJoinTheImageBefore) {
    // An archive and the image headings its page must show, in order. The empty archive checks
    // that a page is still written without any of them.
    const std::vector<std::pair<Bytes, std::vector<std::string>>> cases = {
        {sheetFixture(), {"<h2>\"AB\": patterns 0 to 1</h2>", "<h2>\"wide\": pattern 2</h2>"}},
        {buildArchive({}, zeroPalette()), {}},
    };
    for (const auto& [archive, headings] : cases) {
        TempDir dir;
        writeBytes(dir / "set.ZEM", archive);
        const DumpResult r = runDump(dir, {"--scale", "3", "--html", "page.html", "set.ZEM"});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::string page = readText(dir / "page.html");
        std::vector<std::string> found;
        // The quote in the search text picks the headings of images; the palette's heading has
        // none and is checked on its own below.
        for (std::size_t at = page.find("<h2>\""); at != std::string::npos; at = page.find("<h2>\"", at + 1)) {
            // Cuts from the start of the heading through its closing tag, whose length is the 5.
            found.push_back(page.substr(at, page.find("</h2>", at) + 5 - at));
        }
        EXPECT_EQ(found, headings);
        EXPECT_NE(page.find("<h2>Palette</h2>"), std::string::npos);
        if (!headings.empty()) {
            // The 24-bit pattern of 10 x 1 pixels, three times as large.
            EXPECT_NE(page.find("width=\"30\" height=\"3\" alt=\"pattern 2\""), std::string::npos);
        }
    }
}

TEST(ZemdumpListing, ReadableListing) {
    TempDir dir;
    writeBytes(dir / "set.ZEM", sheetFixture());
    const DumpResult r = runDump(dir, {"set.ZEM"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The whole text is compared, column widths included, so a change of layout shows up here. The
    // sizes add up: 1036 bytes before the records and 116 of records make 1152.
    EXPECT_EQ(r.out,
              "set.ZEM: 1152 bytes\n"
              "header: \"ZEM:8\", patternCount 3, records 116 bytes\n"
              "palette: 6 registered, 1 filled, 249 unused\n"
              "pattern       size  depth  tcolor  offset        divHeight  encoding   name\n"
              "      0        4x2      8  0x0000  +0,+0                 2  run-coded  \"AB\"\n"
              "      1        3x1      8  0xFFFF  +0,+0                 1  plain\n"
              "      2       10x1     24  0x0000  +0,+0                 1  run-coded  \"wide\"\n");
}

TEST(ZemdumpListing, JsonListing) {
    TempDir dir;
    writeBytes(dir / "set.ZEM", sheetFixture());
    const DumpResult r = runDump(dir, {"--json", "set.ZEM"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Parts that must occur somewhere in the output; their order and the text between them are
    // left open. The color key is null for the 8-bit pattern and three channels for the 24-bit
    // one.
    const std::string expectedParts[] = {
        "\"patternCount\": 3,",
        "\"palette\": {\"registered\": 6, \"filled\": 1, \"unused\": 249, \"otherFlag\": 0,",
        "{\"number\": 0, \"offset\": 1036, \"recordSize\": 52, \"form\": \"long\", \"headerSize\": 18, \"width\": 4, "
        "\"height\": 2, \"depth\": 8, \"linebytes\": 16, \"tcolor\": 0, \"offsetX\": 0, \"offsetY\": 0, "
        "\"divHeight\": 2, \"encoding\": \"run-coded\", \"name\": \"AB\", \"keyColor\": null}",
        "\"form\": \"short\"",
        "\"name\": \"wide\", \"keyColor\": [0, 0, 0]}",
        "[10, 20, 30, 0]",
        "[1, 2, 3, 255]",
    };
    for (const std::string& part : expectedParts) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
}

namespace {

struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* inErr;  // expected in standard error, or nullptr
};

// GoogleTest finds this overload through the namespace of ExitCase, so it has to stay beside the
// type. A failed case is then shown by its name and not as raw bytes.
void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.name;
}

// Status 0 is success, 1 a failure of an input or output file, 2 a refused command line. The files
// good.ZEM, cut.ZEM and magic.ZEM are written by the test body, while none.ZEM is left missing.
// The budget counts MiB: 1048576 of them make a TiB, so 1048577 is the first number beyond it.
const ExitCase kExitCases[] = {
    {"sound archive", {"--check", "good.ZEM"}, 0, nullptr},
    {"truncated archive", {"--check", "cut.ZEM"}, 1, "pattern 2 at byte"},
    {"bad magic", {"--check", "magic.ZEM"}, 1, "not a pattern archive"},
    {"missing file", {"--check", "none.ZEM"}, 1, "cannot open"},
    {"listing of a bad archive", {"cut.ZEM"}, 1, "pattern 2 at byte"},
    {"no arguments", {}, 2, "no archive given"},
    {"unknown option", {"--frobnicate", "good.ZEM"}, 2, "unknown option"},
    {"two archives", {"--check", "good.ZEM", "good.ZEM"}, 2, "only one archive"},
    {"two modes", {"--check", "--sheet", "o.png", "good.ZEM"}, 2, "only one of"},
    {"scale zero", {"--scale", "0", "--sheet", "o.png", "good.ZEM"}, 2, "--scale"},
    {"scale not a number", {"--scale", "2x", "--sheet", "o.png", "good.ZEM"}, 2, "--scale"},
    {"json with check", {"--json", "--check", "good.ZEM"}, 2, "--json"},
    {"pattern without file", {"--pattern", "0"}, 2, "--pattern"},
    {"budget zero", {"--budget", "0", "--check", "good.ZEM"}, 2, "--budget needs"},
    {"budget beyond a TiB", {"--budget", "1048577", "good.ZEM"}, 2, "--budget needs"},
    {"budget with a listing", {"--budget", "1", "good.ZEM"}, 0, nullptr},
    {"html without file", {"--html"}, 2, "--html needs an output file"},
    {"html with sheet", {"--html", "o.html", "--sheet", "o.png", "good.ZEM"}, 2, "only one of"},
    {"symbols without html", {"--symbols", "s.ZEH", "good.ZEM"}, 2, "--symbols goes only with --html"},
    {"symbols without file", {"--html", "o.html", "good.ZEM", "--symbols"}, 2, "--symbols needs"},
    {"scale with a listing", {"--scale", "2", "good.ZEM"}, 2, "--scale goes only with --sheet, --pattern or --html"},
    {"scaled page", {"--scale", "2", "--html", "o.html", "good.ZEM"}, 0, nullptr},
    {"page into a missing folder", {"--html", "none/o.html", "good.ZEM"}, 1, "cannot write 'none/o.html'"},
    {"page of a bad archive", {"--html", "o.html", "cut.ZEM"}, 1, "pattern 2 at byte"},
    {"help", {"--help"}, 0, nullptr},
    {"short help", {"-h"}, 0, nullptr},
};

}  // namespace

class ZemdumpExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ZemdumpExit, StatusAndMessage) {
    const ExitCase& c = GetParam();
    TempDir dir;
    const Bytes good = sheetFixture();
    writeBytes(dir / "good.ZEM", good);
    // One byte short at the end, so the damage lies in the last record, which is why the cases
    // expect pattern 2 to be named.
    writeBytes(dir / "cut.ZEM", Bytes(good.begin(), good.end() - 1));
    Bytes magic = good;
    // Spoils the first byte of the magic "ZEM:8".
    magic[0] = 'X';
    writeBytes(dir / "magic.ZEM", magic);
    const DumpResult r = runDump(dir, c.args);
    EXPECT_EQ(r.exitStatus, c.status) << r.err;
    if (c.inErr != nullptr) {
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    } else {
        // A null inErr does not mean "not checked": standard error must then be empty.
        EXPECT_EQ(r.err, "");
    }
    // A refused command line must bring the usage text as well as its own message.
    if (c.status == 2) {
        EXPECT_NE(r.err.find("usage: zemdump"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZemdumpExit, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& testInfo) {
                             std::string name;
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so "no arguments" becomes "no_arguments". Two case names must not
                             // become equal this way, as test names have to be unique.
                             for (const char* p = testInfo.param.name; *p != '\0'; ++p) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can have; hence the cast.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(ZemdumpCheck, ReportsSoundArchiveOnStandardOutput) {
    TempDir dir;
    writeBytes(dir / "good.ZEM", sheetFixture());
    const DumpResult r = runDump(dir, {"--check", "good.ZEM"});
    EXPECT_EQ(r.exitStatus, 0);
    // The verdict goes to standard output; the problems found in a bad archive go to standard
    // error.
    EXPECT_EQ(r.out, "good.ZEM: sound, 3 patterns\n");
}

TEST(ZemdumpSafety, AnOutputThatIsTheArchiveIsRefused) {
    // The same file under its own name, under "./" and through a link, so comparing the two names
    // as text would not be enough to notice it.
    const std::vector<std::vector<std::string>> cases = {
        {"--sheet", "set.ZEM", "set.ZEM"},
        {"--pattern", "0", "./set.ZEM", "set.ZEM"},
        {"--sheet", "link.png", "set.ZEM"},
    };
    for (const std::vector<std::string>& args : cases) {
        TempDir dir;
        writeBytes(dir / "set.ZEM", sheetFixture());
        // The link's target is relative to the folder of the link, so it leads to the archive
        // written just before.
        std::filesystem::create_symlink("set.ZEM", dir / "link.png");
        const DumpResult r = runDump(dir, args);
        // The next to last argument is the output's name, which tells the cases apart in a
        // failure.
        EXPECT_EQ(r.exitStatus, 2) << args[args.size() - 2];
        EXPECT_NE(r.err.find("is the archive itself; nothing was written"), std::string::npos) << r.err;
        // The fixture is built anew and gives the same bytes each time, so this shows that the
        // archive was not touched.
        EXPECT_EQ(readBytes(dir / "set.ZEM"), sheetFixture()) << args[args.size() - 2];
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            ++entries;
        }
        EXPECT_EQ(entries, 2U) << "nothing beside the archive and the link";
    }
}

TEST(ZemdumpSafety, APictureOrPageReplacesTheOldFileWhole) {
    // Each output, and how its new contents begin.
    const std::vector<std::pair<std::string, std::string>> outputs = {{"--sheet", "\x89PNG"},
                                                                      {"--html", "<!DOCTYPE html>"}};
    for (const auto& [option, start] : outputs) {
        TempDir dir;
        writeBytes(dir / "set.ZEM", sheetFixture());
        writeText(dir / "out", "the previous file");
        // Opened before the run and held across it. If the new file takes over the name, this
        // stream still reads the old contents; writing into the old file in place would show
        // through here.
        std::ifstream held(dir / "out", std::ios::binary);
        const DumpResult r = runDump(dir, {option, "out", "set.ZEM"});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), "the previous file")
            << option << ": a reader of the old file never sees a half-written one";
        EXPECT_TRUE(readText(dir / "out").starts_with(start)) << option;
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            ++entries;
        }
        // The archive and the new output.
        EXPECT_EQ(entries, 2U) << option << ": no temporary file left";
    }
}

// ---- inputs that are no archive or never end -----------------------------------------

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The address space a run may map: the default budget of 256 MiB, the program and its
// libraries, and room to spare; far less than holding any of the inputs below whole.
// The sanitizer build maps terabytes of shadow memory, so it runs without the limit.
constexpr std::uint64_t kDumpAddressSpace = 512 * kMiB;
constexpr std::uint64_t kSparseBytes = std::uint64_t{8} << 30;

// How the input reaches zemdump.
enum class Feed {
    Device,      // /dev/zero
    Fifo,        // a FIFO: the first bytes, then zero bytes until the reader goes
    SparseFile,  // a file of 8 GiB: the first bytes, then a hole of zero bytes
    File,        // a file of just the first bytes
};

// A case pairs a way of feeding the input with its first bytes and the exact complaint expected.
struct HostileCase {
    const char* name;
    Feed feed;
    // A function and not the bytes themselves, so the input is built when its test runs and not
    // while the table is initialized.
    Bytes (*start)();                  // the input's first bytes
    std::vector<std::string> options;  // before the input's path
    const char* error;                 // standard error after "zemdump: PATH: "
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

Bytes noBytes() {
    return {};
}

Bytes headerOfNoPatterns() {
    return archiveHead(0, {});
}

// 65535 is the largest count that fits in 16 bits.
Bytes headerOf65535Patterns() {
    return archiveHead(0xFFFF, {});
}

// The count claims 65535 but one record follows. That record takes 20 bytes, so the data ends at
// byte 1036 + 20 = 1056, the place the error must name.
Bytes oneRecordOf65535() {
    return buildArchive(0xFFFF, {workedShortRecord()}, zeroPalette());
}

// A short-form head of 65535 rows of 65532 bytes: a record of 4 GiB.
Bytes headOfAHugeRecord() {
    // The count of 1 makes zemdump go on to the record head that follows. Six words of two bytes
    // make its 12 bytes, and 65535 x 65532 is 4294639620 bytes, far beyond any budget used here.
    Bytes out = archiveHead(1, {});
    for (const std::uint32_t word : {10U, 1U, 0xFFFFU, 0xFFFCU, 0xFFFFU, 0U}) {
        put16(out, word);
    }
    return out;
}

// Expected for the endless inputs of zero bytes: the first bytes already decide, so the budget
// does not come into it.
constexpr char kNoArchive[] = "at byte 0: not a pattern archive: the first bytes are not \"ZEM:8\"";
// The default of 256 MiB in bytes: 256 x 1048576 = 268435456. The position is the first byte past
// the budget.
constexpr char kPastDefaultBudget[] =
    "at byte 268435456: the data goes on past the memory budget of 268435456 bytes (--budget raises it)";

// The budget errors name the end of the budget as their position: with "--budget 16" that is 16 x
// 1048576 = 16777216. A sparse file claiming 65535 patterns fails earlier, at byte 1036, because
// its hole gives a header size of 0 there.
const HostileCase kHostileCases[] = {
    {"zero bytes from a device", Feed::Device, noBytes, {"--check"}, kNoArchive},
    {"zero bytes through a FIFO", Feed::Fifo, noBytes, {}, kNoArchive},
    {"the magic, then endless data", Feed::Fifo, headerOfNoPatterns, {"--check"}, kPastDefaultBudget},
    {"the magic, then endless data, budget 1 MiB",
     Feed::Fifo,
     headerOfNoPatterns,
     {"--budget", "1", "--json"},
     "at byte 1048576: the data goes on past the memory budget of 1048576 bytes (--budget raises it)"},
    {"8 GiB sparse file with the magic", Feed::SparseFile, headerOfNoPatterns, {"--check"}, kPastDefaultBudget},
    {"8 GiB sparse file claiming 65535 patterns",
     Feed::SparseFile,
     headerOf65535Patterns,
     {"--sheet", "out.png"},
     "pattern 0 at byte 1036: headerSize 0 is neither 10 (short form) nor 14 or more (long form)"},
    {"8 GiB sparse file with a record head claiming 4 GiB",
     Feed::SparseFile,
     headOfAHugeRecord,
     {"--budget", "16", "--pattern", "0", "out.png"},
     "pattern 0 at byte 16777216: the data goes on past the memory budget of 16777216 bytes (--budget raises it)"},
    {"header claiming 65535 patterns, holding 1",
     Feed::File,
     oneRecordOf65535,
     {"--check"},
     "at byte 1056: patternCount is 65535, but the records end after 1"},
};

// A writer at the other end of `fifo`: `start`, then zero bytes until the reader goes.
pid_t startFeeding(const std::filesystem::path& fifo, const Bytes& start) {
    // A process of its own is needed because opening a FIFO for writing blocks until a reader
    // opens it, and the reader, zemdump, is started later by the parent. The child leaves through
    // _exit, which skips the exit handlers and buffered output it inherited from the test.
    const pid_t pid = ::fork();
    if (pid == 0) {
        static const char zeros[1 << 16] = {};
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // For an input without first bytes the write of 0 bytes returns 0, which is the size
        // expected.
        if (fd < 0 || ::write(fd, start.data(), start.size()) != static_cast<ssize_t>(start.size())) {
            ::_exit(127);
        }
        // Once the reader has gone, a write either ends this process with SIGPIPE or fails, which
        // ends the loop.
        while (::write(fd, zeros, sizeof zeros) > 0) {
        }
        ::_exit(0);
    }
    // The parent gets the child's id, or -1 when fork failed. The caller has to end and reap the
    // child.
    return pid;
}

}  // namespace

class ZemdumpHostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(ZemdumpHostileInput, FailsWithinTheBudget) {
    const HostileCase& c = GetParam();
    TempDir dir;
    std::string input = "in.ZEM";
    // Stays -1 unless the input is a FIFO, and so tells the end of the test whether there is a
    // writer to stop.
    pid_t writer = -1;
    switch (c.feed) {
        case Feed::Device:
            // An absolute path, so the folder zemdump runs in does not matter.
            input = "/dev/zero";
            break;
        case Feed::Fifo:
            ASSERT_EQ(::mkfifo((dir / input).c_str(), 0600), 0);
            // The FIFO must exist before the writer opens it.
            writer = startFeeding(dir / input, c.start());
            ASSERT_GT(writer, 0);
            break;
        case Feed::SparseFile:
            writeBytes(dir / input, c.start());
            std::filesystem::resize_file(dir / input, kSparseBytes);  // truncate: a hole, no blocks
            break;
        case Feed::File:
            writeBytes(dir / input, c.start());
            break;
    }
    std::vector<std::string> args = c.options;
    args.push_back(input);
    // The captured streams are kept out of the folder in which zemdump runs.
    const TempDir streams;
    const int out = ::open((streams / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    // The limit on address space backs up the messages: a run that tried to hold the 8 GiB input
    // would get no memory for it and could not report the expected error.
    const pid_t pid =
        startProgram(dir.path(), ZEMDUMP_BINARY, args,
                     {.stdoutFd = out, .errors = streams / "err.txt", .addressSpaceBytes = kDumpAddressSpace});
    ::close(out);
    const int status = waitForProgram(pid);
    // The writer may still be blocked, even in its open if zemdump did not get as far as opening
    // the FIFO. It is killed before the wait, which could otherwise last forever.
    if (writer > 0) {
        ::kill(writer, SIGKILL);
        waitForProgram(writer);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
    // Compared as a whole, so a second message or another position fails the test.
    EXPECT_EQ(readText(streams / "err.txt"), "zemdump: " + input + ": " + c.error + "\n");
    EXPECT_EQ(readText(streams / "out.txt"), "");
    // Two of the cases ask for this picture; for the others the check holds anyway.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, ZemdumpHostileInput, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& testInfo) {
                             std::string name;
                             for (const char* p = testInfo.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Pins both sides of the limit: an archive as large as the budget is accepted, one byte more is
// refused.
TEST(ZemdumpBudget, AnArchiveOfExactlyTheBudgetOpens) {
    // 1036 bytes of header and palette and a short-form record of 12 + 14549 x 72 bytes
    // (plain 8-bit rows of 68 pixels behind their descriptor): 1 MiB exactly.
    PatternPixels large;
    // A row takes 72 bytes: its 68 pixels and 4 bytes of descriptor. 14549 x 72 = 1047528, and
    // with 12 and 1036 more that makes 1048576.
    large.width = 68;
    large.height = 14549;
    // 68 x 14549 = 989332 pixels, one byte each, with an equally long list of opaque flags below.
    large.pixels.assign(std::size_t{large.width} * large.height, 3);
    large.opaque.assign(large.pixels.size(), 1);
    const Bytes archive = buildArchive({encodeRecord(large)}, zeroPalette());
    // Stops here if the record format ever changes size, since the checks below mean nothing
    // unless the archive fills the budget to the byte.
    ASSERT_EQ(archive.size(), kMiB);
    Bytes over = archive;
    over.push_back(0);
    TempDir dir;
    writeBytes(dir / "whole.ZEM", archive);
    writeBytes(dir / "over.ZEM", over);
    const DumpResult whole = runDump(dir, {"--budget", "1", "--check", "whole.ZEM"});
    EXPECT_EQ(whole.exitStatus, 0) << whole.err;
    EXPECT_EQ(whole.out, "whole.ZEM: sound, 1 patterns\n");
    const DumpResult past = runDump(dir, {"--budget", "1", "--check", "over.ZEM"});
    EXPECT_EQ(past.exitStatus, 1);
    EXPECT_EQ(past.err,
              "zemdump: over.ZEM: at byte 1048576: the data goes on past the memory budget of 1048576 bytes "
              "(--budget raises it)\n");
    // With room for the extra byte the file is read to its end, and the real fault comes out: one
    // byte after the last record.
    const DumpResult within = runDump(dir, {"--budget", "2", "--check", "over.ZEM"});
    EXPECT_EQ(within.err,
              "zemdump: over.ZEM: at byte 1048576: 1 bytes follow the last of 1 records and form no record\n");
}

TEST(ZemdumpBudget, ASymbolFileOfManyLinesIsReadWithinTheBudget) {
    // 128 MiB of empty lines after the prologue: the file within the default budget,
    // and nothing held per line beside it.
    TempDir dir;
    writeBytes(dir / "good.ZEM", sheetFixture());
    {
        // The enclosing block closes the stream, so everything is written out before zemdump
        // starts.
        std::ofstream header(dir / "lines.ZEH", std::ios::binary);
        header << "/* This file is generated by:\n */\n#ifndef ZEM_S_BASE\n";
        // 1048576 line ends, written 128 times, make 134217728 lines. Holding just 4 bytes for
        // each would take 512 MiB, the entire address space allowed below.
        const std::string lines(kMiB, '\n');
        for (int i = 0; i < 128; ++i) {
            header << lines;
        }
    }
    const RunResult r = runWithAddressLimit(
        dir.path(), ZEMDUMP_BINARY, {"--symbols", "lines.ZEH", "--html", "page.html", "good.ZEM"}, kDumpAddressSpace);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "page.html"));
}

TEST(ZemdumpBudget, ASymbolFileTooLargeForMemoryFailsWithItsReason) {
    // A budget above the memory the run may map and a symbol file of 768 MiB within it
    // (a hole, no blocks): a failure of the file, no page. (Without the address-space
    // limit, in the sanitizer build, the file is held and fails as no symbol file.)
    TempDir dir;
    writeBytes(dir / "good.ZEM", sheetFixture());
    writeText(dir / "big.ZEH", "/* This file is generated by:\n */\n#ifndef ZEM_S_BASE\n");
    // 768 MiB lies between the 512 MiB the process may map and the 1024 MiB budget given below, so
    // it is memory and not the budget that runs out.
    std::filesystem::resize_file(dir / "big.ZEH", 768 * kMiB);
    const TempDir streams;
    const pid_t pid = startProgram(dir.path(), ZEMDUMP_BINARY,
                                   {"--budget", "1024", "--symbols", "big.ZEH", "--html", "page.html", "good.ZEM"},
                                   {.errors = streams / "err.txt", .addressSpaceBytes = kDumpAddressSpace});
    const int status = waitForProgram(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
    const std::string errors = readText(streams / "err.txt");
    EXPECT_TRUE(errors == "zemdump: big.ZEH: no memory to hold its 805306368 bytes\n" ||
                errors == "zemdump: big.ZEH: line 4: no constant of a symbol file zem writes\n")
        << errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "page.html"));
}

// ---- standard output that cannot be written -------------------------------------------

TEST(ZemdumpOutput, AFullDiskFailsEveryModeThatWritesStandardOutput) {
    // /dev/full is a Linux device that refuses every write as if the disk were full; systems
    // without it skip the test.
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    // The sound archive makes --check succeed in itself, so status 1 can come from the lost output
    // alone.
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"--version"}, {"good.ZEM"}, {"--json", "good.ZEM"}, {"--check", "good.ZEM"},
    };
    for (const std::vector<std::string>& args : cases) {
        TempDir dir;
        writeBytes(dir / "good.ZEM", sheetFixture());
        const TempDir streams;
        const int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        const pid_t pid =
            startProgram(dir.path(), ZEMDUMP_BINARY, args, {.stdoutFd = full, .errors = streams / "err.txt"});
        ::close(full);
        const int status = waitForProgram(pid);
        // Short output may sit in a buffer until the program is about to end, so a failure that
        // shows up that late must still change the exit status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args.front() << ": wait status " << status;
        EXPECT_EQ(readText(streams / "err.txt"), "zemdump: standard output could not be written\n") << args.front();
    }
}

#endif  // ZEM_HAVE_ZEMDUMP
