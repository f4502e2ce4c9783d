// What a person reads, through the real binary: for each command line and settings
// file, standard output, standard error and the exit status in each message form.
// Failures and warnings are lines of their own on standard error in the English and
// UTF-8 forms ("<settings>:<line>: error: <file>: <text>: <reason>", "zem: error: ..."
// without a line); zem's Shift-JIS form keeps its own lines and places.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "support/bmp_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// A 16 x 8 sheet of palette index 1 (white on black).
void writeHero(const fs::path& file) {
    // Lets callers name a file in a folder that does not exist yet, such as a/hero.bmp; folders
    // already there are left alone.
    fs::create_directories(file.parent_path());
    // The palette has four bytes an entry, so index 0 is black and index 1 is white. Cut in 8 x 8
    // cells, the 16 x 8 sheet gives two patterns, the #0..#1 of the expected progress lines.
    writeBytes(file, makeBmp8(16, 8, 1, {0, 0, 0, 0, 255, 255, 255, 0}));
}

// One run of the zem binary in a fresh folder. prepare fills that folder, args follow the program
// name, and the two streams are compared whole, so a changed space or line ending anywhere in them
// fails the case.
struct DiagnosticCase {
    const char* what;
    // A std::function, because many of the lambdas stored here capture the helpers or the settings
    // text of their case.
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> args;
    // The value given to ZEM_MESSAGES for the run: "en", "utf8" or "sjis".
    const char* form;
    int exitStatus;
    std::string output;
    std::string errors;
};

// The progress line of hero.bmp cut in 8 x 8 cells, as the English form writes it.
const std::string kHeroProgress = "\nZEM_HERO #0..#1(8x8) bmp colors=1, new=+0, total=21";
// Begins with a line feed because a progress line starts with one and does not end with one.
// Appending this to kHeroProgress therefore closes that line first.
const std::string kHeroTotals = "\nTotal 2 patterns\n      20 colors\n      228 bytes of pattern records\n";

// The expected numbers follow from the hero sheet. With %8 it gives two patterns; *Zoom 2 makes it
// 32 x 16, which is 4 x 2 cells, so that case expects #0..#7 and 8 patterns.
std::vector<DiagnosticCase> runCases() {
    const auto hero = [](const fs::path& dir) { writeHero(dir / "hero.bmp"); };
    // Returns a prepare function that writes the hero sheet and then set.txt. Both captures are by
    // value, since the function is called after runCases has returned; keeping only the pointer to
    // text works because the callers pass string literals, which live as long as the program.
    const auto settings = [hero](const char* text) {
        return [hero, text](const fs::path& dir) {
            hero(dir);
            writeText(dir / "set.txt", text);
        };
    };
    // In the English and UTF-8 forms a failed run prints no totals and puts the failure on
    // standard error. The Shift-JIS form ends its lines with CR LF, says the failure on the
    // progress line, still prints the totals and leaves standard error empty. Some literals are
    // split after a \x escape on purpose: an escape takes in every hex digit that follows, so
    // "\x8A" and "1" in one literal would be read as a single, too large value.
    return {
        {"a missing image", settings("%8\nhero.bmp\nmissing.png\n"), {"set.txt"}, "en", 1,
         kHeroProgress + "\nZEM_MISSING #2\n",
         "set.txt:3: error: missing.png: cannot open the file: No such file or directory\n"},
        {"a missing image, in Japanese", settings("%8\nhero.bmp\nmissing.png\n"), {"set.txt"}, "utf8", 1,
         "\nZEM_HERO #0..#1(8x8) bmp\xE8\x89\xB2\xE6\x95\xB0=1, \xE6\x96\xB0\xE8\xA6\x8F=+0, total=21\nZEM_MISSING #2\n",
         "set.txt:3: error: missing.png: could not open: No such file or directory\n"},
        {"a missing image, as zem has always said it", settings("%8\nhero.bmp\nmissing.png\n"), {"set.txt"},
         "sjis", 1,
         "\r\nZEM_HERO #0..#1(8x8) bmp\x90\x46\x90\x94=1, \x90\x56\x8B\x4B=+0, total=21\r\n"
         "ZEM_MISSING #2  could not open  Abort.\r\n\r\nTotal 2 patterns\r\n      20 colors\r\n"
         "      228 bytes on memory\r\n",
         ""},
        {"with an error file, the failure also on standard error", settings("%8\nmissing.png\n"),
         {"-o", "log.txt", "set.txt"}, "en", 1, "",
         "set.txt:2: error: missing.png: cannot open the file: No such file or directory\n"},
        {"a name whose content is no image",
         [](const fs::path& dir) {
             // The text has no image signature and its name no known image ending. The progress
             // line is expected all the same, so the symbol and its number are written before the
             // content is refused.
             writeText(dir / "sheet.pgn", "not a picture");
             writeText(dir / "set.txt", "%8\n*BPP 16\nsheet.pgn\n");
         },
         {"set.txt"}, "en", 1,
         "\nZEM_SHEET #0\n", "set.txt:3: error: sheet.pgn: 'sheet.pgn' is not a BMP, PNG, Aseprite or BFNT+ file\n"},
        {"a PNG named .bmp",
         [](const fs::path& dir) {
             PngFixture png;
             png.palette = {{0, 0, 0}};
             // Real PNG data under a .bmp name. The message has to name the format found in the
             // bytes, so the ending alone cannot decide it.
             writePng(dir / "pic.bmp", png);
             writeText(dir / "set.txt", "pic.bmp\n");
         },
         {"set.txt"}, "en", 1, "\nZEM_PIC #0\n",
         "set.txt:1: error: pic.bmp: 'pic.bmp' is a PNG file: end its name in .png to read it as one\n"},
        {"a true-color image that is not converted",
         [](const fs::path& dir) {
             BmpFixture bmp;
             bmp.width = 2;
             bmp.height = 2;
             // At 24 bits the pixels hold colors and not palette indices, and the settings file
             // has no directive before the image that would allow converting them.
             bmp.bitCount = 24;
             writeBmp(dir / "photo.bmp", bmp);
             writeText(dir / "set.txt", "photo.bmp\n");
         },
         {"set.txt"}, "en", 1, "\nZEM_PHOTO #0\n",
         "set.txt:1: error: photo.bmp: a true-color image: put *Halftone, *BPP 16 or *BPP 32 on a line before it "
         "to convert its colors\n"},
        {"doubtful words", settings("%8\n*Trasparent 3\n*Zom 2\nhero.bmp\n"), {"set.txt"}, "en", 0,
         "\nZEM_HERO #0..#7(8x8) bmp colors=1, new=+0, total=21\nTotal 8 patterns\n      20 colors\n"
         "      876 bytes of pattern records\n",
         "set.txt:2: warning: there is no directive '*Trasparent': it is read as the transparent index -1\n"
         "set.txt:3: warning: '*Zom' is taken for *Zoom\n"},
        {"doubtful words, warnings off", settings("%8\n*Zom 1\nhero.bmp\n"), {"-w", "set.txt"}, "en", 0,
         kHeroProgress + kHeroTotals, ""},
        {"doubtful words under --strict", settings("%8\n*Zom 1\nhero.bmp\n"), {"--strict", "set.txt"}, "en", 1,
         kHeroProgress + "\n",
         "set.txt:2: warning: '*Zom' is taken for *Zoom\nzem: error: --strict: 1 warning(s), so the run fails\n"},
        {"doubtful words under --strict, in Japanese", settings("%8\n*Zom 1\nhero.bmp\n"), {"--strict", "set.txt"},
         "utf8", 1, "\nZEM_HERO #0..#1(8x8) bmp\xE8\x89\xB2\xE6\x95\xB0=1, \xE6\x96\xB0\xE8\xA6\x8F=+0, total=21\n",
         "set.txt:2: warning: '*Zom'\xE3\x82\x92*Zoom\xE3\x81\xA8\xE3\x81\x97\xE3\x81\xA6\xE8\xAA\xAD\xE3\x81\xBF"
         "\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82\n"
         "zem: error: --strict \xE3\x81\xAE\xE3\x81\x9F\xE3\x82\x81\xE3\x80\x81\xE8\xAD\xA6\xE5\x91\x8A"
         "1\xE4\xBB\xB6\xE3\x81\xA7\xE5\xA4\xB1\xE6\x95\x97\xE3\x81\xA8\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99"
         "\xE3\x80\x82\n"},
        {"a message-stream warning under --strict", settings("*Assign 16\n%8\nhero.bmp\n"), {"--strict", "set.txt"},
         "en", 1, kHeroProgress + "\n",
         "set.txt:1: warning: *Assign without a color [r,g,b] is ignored\n"
         "zem: error: --strict: 1 warning(s), so the run fails\n"},
        {"two images of one name",
         [](const fs::path& dir) {
             writeHero(dir / "a" / "hero.bmp");
             writeHero(dir / "b" / "hero.bmp");
             writeText(dir / "set.txt", "%8\na/hero.bmp\nb/hero.bmp\n");
         },
         {"-v0", "set.txt"}, "en", 0, "\nTotal 4 patterns\n      20 colors\n      456 bytes of pattern records\n",
         "set.txt:3: warning: ZEM_HERO is defined on line 2 too, so the symbol file defines it twice\n"},
        {"a label and a color the identifier rule renames",
         [hero](const fs::path& dir) {
             hero(dir);
             writeText(dir / "my set.txt", "*Assign [1,2,3] deep navy\n%8\nhero.bmp\n:after hero\n");
         },
         {"-v0", "my set.txt"}, "en", 0, "\nTotal 2 patterns\n      21 colors\n      228 bytes of pattern records\n",
         "my set.txt:1: warning: 'deep navy' is written as ZEM_DEEP_NAVY: a constant name holds only letters, "
         "digits and '_'\n"
         "my set.txt:4: warning: 'after hero' is written as ZEM_AFTER_HERO: a constant name holds only letters, "
         "digits and '_'\n"},
        {"a label that takes the name of the header's total", settings("%8\nhero.bmp\n:SET_TOTAL\n"),
         {"-v0", "set.txt"}, "en", 0, kHeroTotals,
         "set.txt:3: warning: ZEM_SET_TOTAL has the name of one of the symbol file's own constants\n"},
        {"transparent pixels without a transparent color",
         [](const fs::path& dir) {
             PngFixture png;
             png.width = 2;
             png.height = 1;
             png.colorType = 6;
             // Color type 6 has four samples a pixel, the last being alpha: an opaque red pixel
             // and then a fully transparent blue one. That single pixel is enough for the warning.
             png.samples = {255, 0, 0, 255, 0, 0, 255, 0};
             writePng(dir / "ghost.png", png);
             writeText(dir / "set.txt", "*BPP 16\n%\nghost.png\n");
         },
         {"-v0", "set.txt"}, "en", 0, "\nTotal 1 patterns\n      20 colors\n      36 bytes of pattern records\n",
         "set.txt:3: warning: 'ghost.png' has transparent pixels, but no transparent color is set, so they come "
         "out opaque (set one with *[r,g,b] before it)\n"},
        {"a cell larger than its image", settings("%32\nhero.bmp\n"), {"-v0", "set.txt"}, "en", 0, "",
         "set.txt:2: warning: 'hero.bmp': the cell (32x32) is larger than the image (16x8), so it gives no "
         "pattern\n"},
        {"images beside a settings file in a UTF-8 folder",
         [](const fs::path& dir) {
             // The image lies beside the settings file and not in the folder the program runs in,
             // so hero.bmp is found only if names are resolved from the settings file's folder.
             // The UTF-8 bytes of that folder name have to survive the way from the argument to
             // the opened file.
             writeHero(dir / "\xE7\x94\xBB\xE5\x83\x8F" / "hero.bmp");
             writeText(dir / "\xE7\x94\xBB\xE5\x83\x8F" / "set.txt", "%8\nhero.bmp\n");
         },
         {"\xE7\x94\xBB\xE5\x83\x8F/set.txt"}, "en", 0, kHeroProgress + kHeroTotals, ""},
    };
}

std::vector<DiagnosticCase> commandLineCases() {
    // An empty settings file that does exist, so each failure below comes from the command line
    // itself and not from what the file says.
    const auto empty = [](const fs::path& dir) { writeText(dir / "set.txt", ""); };
    // The usage text goes to standard output in every form, while the reason goes to standard
    // error in the English form only.
    const std::string usage =
        std::string(kIdentification) +
        "\nusage: zem [-v[n]] [-p] [-o <error file>] [--output-dir <dir>] [--depfile <file>]\n"
        "           [--messages=FORM] [-w] [-W] [--strict] <settings file>\n"
        "       zem --help | --version\n";
    // The Shift-JIS form keeps a shorter usage text that leaves out the newer options, and it ends
    // its lines with CR LF.
    const std::string sjisUsage = std::string(kIdentification) + "\r\nusage: zem [-v] [-o <error file>] <filename>\r\n";
    // Only command lines that cannot be parsed print the usage text. The last three rows parse
    // well and fail on the files or folders they name, so their standard output stays empty.
    return {
        {"an unknown option", empty, {"--bogus", "set.txt"}, "en", 1, usage, "zem: error: unknown option '--bogus'\n"},
        {"an unknown option, as zem has always said it", empty, {"--bogus", "set.txt"}, "sjis", 1, sjisUsage, ""},
        {"an option after the settings file", empty, {"set.txt", "-v"}, "en", 1, usage,
         "zem: error: '-v': options go before the settings file 'set.txt'\n"},
        {"no settings file", empty, {"--messages=en"}, "en", 1, usage, "zem: error: no settings file is given\n"},
        {"nothing at all", empty, {}, "en", 1, usage, "zem: error: no settings file is given\n"},
        {"a missing settings file", empty, {"nothing.txt"}, "en", 1, "",
         "zem: error: nothing.txt: cannot open the settings file: No such file or directory\n"},
        {"an output folder that is not there", empty, {"--output-dir", "out", "set.txt"}, "en", 1, "",
         "zem: error: out: the output folder does not exist\n"},
        {"one file in two roles", empty, {"-o", "set.txt", "set.txt"}, "en", 1, "",
         "zem: error: set.txt: it is both the settings file and the error file\n"},
    };
}

// Runs one case in its own temporary folder, so files written by one case cannot change the next.
void expectCase(const DiagnosticCase& c) {
    TempDir dir;
    c.prepare(dir.path());
    // env reads NAME=value words up to the first word without an equals sign and runs that as the
    // program, so the assignment has to stand before the binary. It also replaces a ZEM_MESSAGES
    // set in the shell that started the tests.
    std::vector<std::string> args = {std::string("ZEM_MESSAGES=") + c.form, ZEM_BINARY};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = runProgram(dir.path(), "env", args, true);
    // These are EXPECT checks, so one broken case reports its status and both streams together and
    // the loops below go on to the remaining cases.
    EXPECT_EQ(r.exitStatus, c.exitStatus) << c.what;
    EXPECT_EQ(r.output, c.output) << c.what;
    EXPECT_EQ(r.errors, c.errors) << c.what;
}

TEST(Diagnostics, RunsInEachForm) {
    for (const DiagnosticCase& c : runCases()) {
        expectCase(c);
    }
}

TEST(Diagnostics, CommandLines) {
    for (const DiagnosticCase& c : commandLineCases()) {
        expectCase(c);
    }
}

// With an error file the file still receives every message, the failure among them.
TEST(Diagnostics, TheErrorFileKeepsEveryMessage) {
    TempDir dir;
    writeHero(dir / "hero.bmp");
    writeText(dir / "set.txt", "%8\n*Zom 1\nhero.bmp\nmissing.png\n");
    const RunResult r = runProgram(dir.path(), "env", {"ZEM_MESSAGES=en", ZEM_BINARY, "-o", "log.txt", "set.txt"}, true);
    EXPECT_EQ(r.exitStatus, 1);
    // With -o the progress lines go to the file, which leaves nothing for standard output.
    EXPECT_EQ(r.output, "");
    const std::string warning = "set.txt:2: warning: '*Zom' is taken for *Zoom\n";
    const std::string failure = "set.txt:4: error: missing.png: cannot open the file: No such file or directory\n";
    // Only the warning and the failure are repeated on standard error; the progress lines are not.
    EXPECT_EQ(r.errors, warning + failure);
    EXPECT_EQ(readText(dir / "log.txt"), warning + kHeroProgress + "\nZEM_MISSING #2\n" + failure);
}

}  // namespace
}  // namespace zem::test
