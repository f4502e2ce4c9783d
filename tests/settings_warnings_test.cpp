// Warnings, through the real binary: each kind of warning with its line number, on by
// default, nothing with -w, the same outputs either way, --strict failing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "support/bmp_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// A gray 8 x 8 indexed image, "img.bmp".
void writeSmallImage(const TempDir& dir) {
    // The palette bytes come four to a color, so entry 0 is black and entry 1 is gray 128. The
    // image is 8 x 8, and the cell sizes in the tests depend on that: %8 fits it once, while %16
    // is larger than the image and gives no pattern.
    writeBytes(dir / "img.bmp", makeBmp8(8, 8, 1, {0, 0, 0, 0, 128, 128, 128, 0}));
}

// Options go before the settings file, whose name is fixed, so a test must write set.txt into the
// folder first. Despite the name no -W is added: the caller passes the warning options, and the
// tests use this for quiet and strict runs too. The last argument is true in every run here whose
// standard error is compared.
RunResult runWithWarnings(const TempDir& dir, const std::vector<std::string>& options) {
    std::vector<std::string> args = options;
    args.push_back("set.txt");
    return runProgram(dir.path(), ZEM_BINARY, args, true);
}

// One case is a whole settings file and the exact standard error it must give. An empty second
// string means the run must write no warning.
struct WarningCase {
    const char* settings;
    const char* warnings;  // standard error of «zem --messages=en -W set.txt»
};

// Every case is run four times in one folder: with -W, with no warning option, and with each of
// the two options that turn warnings off. The first run supplies the output and file contents the
// quiet runs are compared with.
TEST(SettingsWarnings, EachKindWithItsLineNumber) {
    const std::vector<WarningCase> cases = {
        {"; words\n*Asign 16 [1,2,3] X\n", "set.txt:2: warning: '*Asign' is taken for *Assign\n"},
        {"*assign 16 [1,2,3]\n", "set.txt:1: warning: '*assign' is taken for *Assign\n"},
        {"*Ofset 1,2\n", "set.txt:1: warning: '*Ofset' is taken for *Offset\n"},
        {"*HALFTONE\n", "set.txt:1: warning: '*HALFTONE' is taken for *Halftone\n"},
        {"*Transparent 0\n",
         "set.txt:1: warning: there is no directive '*Transparent': it is read as the transparent index -1\n"},
        {"*B 16\n",
         "set.txt:1: warning: '*B' is taken for *BPP\nset.txt:1: warning: '*B 16' does nothing and is ignored\n"},
        {"*BPP 15\n", "set.txt:1: warning: '*BPP 15' does nothing and is ignored\n"},
        {"*R 5\n", "set.txt:1: warning: '*R 5': '5' is not read and is ignored\n"},
        {"\n*Zoom two\n",
         "set.txt:2: warning: '*Zoom two': a number is missing\n"
         "set.txt:2: warning: '*Zoom two': 'two' is not read and is ignored\n"},
        {"*Div\n", "set.txt:1: warning: '*Div': a number is missing\n"},
        {"*Assign 16 [255,128] X\n",
         "set.txt:1: warning: '*Assign 16 [255,128] X': the color needs three numbers, [r,g,b] or (r g b)\n"},
        {"*[300,0,0]\n", "set.txt:1: warning: '*[300,0,0]': the color value 300 is above 255 and is cut to 8 bits\n"},
        {"*Assign 300 [1,2,3]\n",
         "set.txt:1: warning: '*Assign 300 [1,2,3]': the palette index 300 is above 255, so the lowest free index "
         "is taken\n"},
        {"%99999999999\n", "set.txt:1: warning: '%99999999999': 99999999999 does not fit 32 bits and wraps around\n"},
        {"%32x16\n", "set.txt:1: warning: '%32x16': 'x16' is not read and is ignored\n"},
        {"%-5\n",
         "set.txt:1: warning: '%-5': a number is missing\n"
         "set.txt:1: warning: '%-5': '-5' is not read and is ignored\n"},
        {"*Offset 70000,-40000\n",
         "set.txt:1: warning: '*Offset 70000,-40000': the offset 70000 is outside -32768 to 32767 and is cut to 16 "
         "bits\n"
         "set.txt:1: warning: '*Offset 70000,-40000': the offset -40000 is outside -32768 to 32767 and is cut to 16 "
         "bits\n"},
        {"*Offset 3,4\n*Div 8\n; the cells\n%32\n",
         "set.txt:1: warning: '*Offset 3,4' is set back to 0 by the % line on line 4 before an image used it\n"
         "set.txt:2: warning: '*Div 8' is set back to 0 by the % line on line 4 before an image used it\n"},
        {"*Offset 3,4\nimg.bmp\n%32\n", ""},
        {"*Offset 0,0\n%32\n", ""},
        {"%16\nimg.bmp\n",
         "set.txt:2: warning: 'img.bmp': the cell (16x16) is larger than the image (8x8), so it gives no pattern\n"},
        {"%/20\nimg.bmp\n", "set.txt:2: warning: 'img.bmp' gives no pattern at all\n"},
        {"%4\r*0\r",
         "set.txt:1: warning: the settings file has only CR line ends, so it is read as one line\n"
         "set.txt:1: warning: '%4\\x0D*0\\x0D': '\\x0D*0\\x0D' is not read and is ignored\n"},
        {"*Assign 16 [1,2,3] X\n*0\n%/4,/2\n*Zoom 2\n*Offset ,3\nimg.bmp\n:END\n", ""},
    };
    // A new folder for each case keeps the outputs of one case from being taken for those of the
    // next.
    for (const WarningCase& c : cases) {
        TempDir dir;
        writeSmallImage(dir);
        writeText(dir / "set.txt", c.settings);
        // The language is fixed because the expected texts are English; with no --messages option
        // the messages come in Shift-JIS with CR LF line ends, as the last test shows.
        const RunResult warned = runWithWarnings(dir, {"--messages=en", "-W"});
        // Without --strict a warning never changes the exit status, even in the cases that name no
        // image.
        EXPECT_EQ(warned.exitStatus, 0) << c.settings;
        EXPECT_EQ(warned.errors, c.warnings) << c.settings;
        // Read now, because the runs below write to the same two files.
        const Bytes archive = readBytes(dir / "set.ZEM");
        const std::string header = readText(dir / "set.ZEH");
        // Warnings are on without -W; -w and --no-warnings: not a word, and the same outputs.
        EXPECT_EQ(runWithWarnings(dir, {"--messages=en"}).errors, c.warnings) << c.settings;
        for (const char* off : {"-w", "--no-warnings"}) {
            const RunResult quiet = runWithWarnings(dir, {"--messages=en", off});
            EXPECT_EQ(quiet.errors, "") << c.settings;
            // Standard output has to match as well: turning warnings off may not change what else
            // the run prints.
            EXPECT_EQ(quiet.output, warned.output) << c.settings;
            EXPECT_EQ(readBytes(dir / "set.ZEM"), archive) << c.settings;
            EXPECT_EQ(readText(dir / "set.ZEH"), header) << c.settings;
        }
    }
}

TEST(SettingsWarnings, LongLinesKeepTheirLineNumbers) {
    TempDir dir;
    writeText(dir / "set.txt", ";" + std::string(600, 'c') + "\n*Zoom x\n");
    const RunResult r = runWithWarnings(dir, {"--messages=en", "--warnings"});
    EXPECT_EQ(r.errors,
              "set.txt:2: warning: '*Zoom x': a number is missing\n"
              "set.txt:2: warning: '*Zoom x': 'x' is not read and is ignored\n");
}

// The run starts in the folder above art, so the name 'img.bmp' fits two files: one in the current
// folder, which is the one read, and one next to the settings file.
TEST(SettingsWarnings, AnImageThatHidesAnotherNextToTheSettingsFile) {
    TempDir dir;
    fs::create_directory(dir / "art");
    writeText(dir / "art" / "set.txt", "img.bmp\n");
    // The two images differ only in the gray of palette entry 1, 9 here and 7 below. Size and
    // pixels are equal, so the warning has to come from comparing contents.
    writeBytes(dir / "art" / "img.bmp", makeBmp8(8, 8, 1, {0, 0, 0, 0, 9, 9, 9, 0}));
    writeBytes(dir / "img.bmp", makeBmp8(8, 8, 1, {0, 0, 0, 0, 7, 7, 7, 0}));
    // Started directly, since runWithWarnings can only name a set.txt in the current folder.
    RunResult r = runProgram(dir.path(), ZEM_BINARY, {"-W", "--messages=en", "art/set.txt"}, true);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.errors,
              "art/set.txt:1: warning: 'img.bmp' is read from the current folder, while 'art/img.bmp' next to the "
              "settings file is a different file\n");
    // The same bytes in both places hide nothing.
    fs::copy_file(dir / "art" / "img.bmp", dir / "img.bmp", fs::copy_options::overwrite_existing);
    r = runProgram(dir.path(), ZEM_BINARY, {"-W", "--messages=en", "art/set.txt"}, true);
    EXPECT_EQ(r.errors, "");
}

TEST(SettingsWarnings, StrictFailsTheRunAndLeavesNoOutputs) {
    TempDir dir;
    writeSmallImage(dir);
    // The misspelt directive follows the image, so the only warning belongs to a line after the
    // one that gives patterns, and the run must still leave no outputs.
    writeText(dir / "set.txt", "*Zoom 2\n%8\nimg.bmp\n*Zom 1\n");
    RunResult r = runWithWarnings(dir, {"--strict", "--messages=en"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.errors,
              "set.txt:4: warning: '*Zom' is taken for *Zoom\n"
              "zem: error: --strict: 1 warning(s), so the run fails\n");
    EXPECT_EQ(r.output.find("Total"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "set.ZEM"));
    EXPECT_FALSE(fs::exists(dir / "set.ZEH"));
    // A clean settings file passes under --strict.
    writeText(dir / "set.txt", "*Zoom 2\n%8\nimg.bmp\n");
    // No language is chosen here, because an empty standard error is the same in every form.
    r = runWithWarnings(dir, {"--strict"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.errors, "");
    // The failed run left no archive, so this one can only come from the second run.
    EXPECT_TRUE(fs::exists(dir / "set.ZEM"));
}

// A *Palette archive that cannot be read or is no archive leaves the palette to change:
// the run goes on as it always has (the first build makes the archive it names), its
// line is a warning, and --strict fails the run on it.
TEST(SettingsWarnings, APaletteNotTakenOverIsAWarning) {
    // The function pointer takes lambdas without captures; each puts something, or nothing, at the
    // path the *Palette line names. The missing file and the folder share one message in the line
    // member but have different English warnings, so both texts are kept for each case.
    struct PaletteCase {
        const char* what;
        void (*make)(const fs::path& file);
        Message<const char*> line;  // the import's line, written in every case
        const char* english;        // its warning line in English
    };
    const std::vector<PaletteCase> cases = {
        {"missing", [](const fs::path&) {}, msg::ImportCannotRead,
         "set.txt:1: warning: pal.ZEM: cannot read the palette archive\n"},
        {"folder", [](const fs::path& file) { fs::create_directory(file); }, msg::ImportCannotRead,
         "set.txt:1: warning: pal.ZEM: the palette archive is not a regular file\n"},
        {"text file", [](const fs::path& file) { writeText(file, "not an archive\n"); }, msg::ImportNotArchive,
         "set.txt:1: warning: pal.ZEM: not a ZEM archive, so its palette is not taken over\n"},
    };
    // Five runs share the folder, and their order matters: the strict runs come last, after runs
    // that have left outputs. The settings file is set.txt, so the runs write set.ZEM and pal.ZEM
    // stays as the case made it.
    for (const PaletteCase& c : cases) {
        TempDir dir;
        writeSmallImage(dir);
        writeText(dir / "set.txt", "*Palette pal.ZEM\n%8\nimg.bmp\n");
        c.make(dir / "pal.ZEM");
        // Runs the binary through env, which sets ZEM_MESSAGES for that run only. The arguments
        // start as the assignment, the binary and set.txt, so inserting at position 2 puts the
        // option between the binary and the settings file. An empty option is left out, as it
        // would otherwise be passed on as an empty argument.
        const auto sjisRun = [&](const std::string& option) {
            std::vector<std::string> args = {"ZEM_MESSAGES=sjis", ZEM_BINARY, "set.txt"};
            if (!option.empty()) {
                args.insert(args.begin() + 2, option);
            }
            return runProgram(dir.path(), "env", args, true);
        };
        const RunResult plain = sjisRun("");
        EXPECT_EQ(plain.exitStatus, 0) << c.what;
        EXPECT_EQ(plain.errors, "") << c.what;
        // rfind with position 0 can match only at the start, so this checks that the output begins
        // with the import's line. In this form the line goes to standard output and standard error
        // stays empty.
        EXPECT_EQ(plain.output.rfind(crlf(formatMessage(MessageForm::ShiftJis, c.line, "pal.ZEM")), 0), 0U)
            << c.what << ": " << plain.output;
        EXPECT_TRUE(fs::exists(dir / "set.ZEM")) << c.what;

        const RunResult warned = runWithWarnings(dir, {"--messages=en"});
        EXPECT_EQ(warned.exitStatus, 0) << c.what;
        EXPECT_EQ(warned.errors, c.english) << c.what;
        // In English the line moves to standard error as a warning and must not appear on standard
        // output as well.
        EXPECT_EQ(warned.output.find("pal.ZEM"), std::string::npos) << c.what << ": " << warned.output;
        EXPECT_EQ(runWithWarnings(dir, {"--messages=en", "-w"}).errors, "") << c.what;

        const RunResult strict = sjisRun("--strict");
        EXPECT_EQ(strict.exitStatus, 1) << c.what;
        EXPECT_EQ(strict.output.rfind(crlf(formatMessage(MessageForm::ShiftJis, c.line, "pal.ZEM")), 0), 0U)
            << c.what << ": " << strict.output;
        EXPECT_EQ(strict.output.find("Total"), std::string::npos) << c.what;
        // Standard error holds only the closing message. Its count is 1, so the import's line
        // counts as a warning although it was written to standard output.
        EXPECT_EQ(strict.errors, crlf(formatMessage(MessageForm::ShiftJis, msg::StrictFailed, 1))) << c.what;
        // The plain run put an archive here, so the strict run must also remove earlier outputs,
        // not just refrain from writing new ones.
        EXPECT_FALSE(fs::exists(dir / "set.ZEM")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "set.ZEH")) << c.what;
        EXPECT_EQ(runWithWarnings(dir, {"--strict", "--messages=en"}).errors,
                  std::string(c.english) + "zem: error: --strict: 1 warning(s), so the run fails\n")
            << c.what;
    }
}

// Only the message text changes with the form; the file, line number and 'warning:' stay as they
// are. UTF-8 lines end in LF, Shift-JIS lines in CR LF.
TEST(SettingsWarnings, JapaneseFormsAndTheirLineEnds) {
    TempDir dir;
    writeText(dir / "set.txt", "*Asign 16 [1,2,3]\n");
    // '*Asign'を*Assignとして読みました。
    const std::string utf8Text =
        "'*Asign'\xE3\x82\x92*Assign\xE3\x81\xA8\xE3\x81\x97\xE3\x81\xA6\xE8\xAA\xAD\xE3\x81\xBF\xE3\x81\xBE\xE3\x81"
        "\x97\xE3\x81\x9F\xE3\x80\x82";
    // A hex escape takes in every hex digit that follows it. Here each one is ended by a
    // backslash, a '*' or the closing quote; a digit or a letter from a to f right after one would
    // change the byte.
    const std::string sjisText =
        "'*Asign'\x82\xF0*Assign\x82\xC6\x82\xB5\x82\xC4\x93\xC7\x82\xDD\x82\xDC\x82\xB5\x82\xBD\x81\x42";
    EXPECT_EQ(runWithWarnings(dir, {"-W", "--messages=utf8"}).errors, "set.txt:1: warning: " + utf8Text + "\n");
    // With neither the option nor the variable passed by the test, the Shift-JIS form is expected.
    EXPECT_EQ(runWithWarnings(dir, {"-W"}).errors, "set.txt:1: warning: " + sjisText + "\r\n");
    // The variable alone must select the same form as --messages=utf8 does.
    EXPECT_EQ(runProgram(dir.path(), "env", {"ZEM_MESSAGES=utf8", ZEM_BINARY, "-W", "set.txt"}, true).errors,
              "set.txt:1: warning: " + utf8Text + "\n");
}

}  // namespace
}  // namespace zem::test
