// End-to-end tests of --output-dir and --depfile: where the outputs go, the dependency
// file's bytes, what a failed run leaves, and GNU make and Ninja rebuilding from the
// dependency file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_check.hpp"
#include "support/bfnt_fixture.hpp"
#include "support/bmp_fixture.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Has <IDENT> where normaliseIdent puts it, so it is to be compared with normalised output, not
// with the raw text.
const std::string kUsage = std::string(kIdentPrefix) + "<IDENT>\r\nusage: zem [-v] [-o <error file>] <filename>\r\n";

// art/set.txt naming an image twice, a font and a palette archive: the image and the
// font are found through the settings folder, the palette as written.
void writeScene(const TempDir& dir, const std::string& imageName = "hero.bmp") {
    // The out folder is needed beforehand by the runs that name it, since zem reports an output
    // folder that is not there instead of creating it.
    fs::create_directories(dir / "art");
    fs::create_directories(dir / "out");
    writeBytes(dir / "art" / imageName, makeBmp8(16, 8, 1, {0, 0, 0, 0, 255, 255, 255, 0}));
    BfntFixture font;
    font.pixels.assign(16, 1);
    writeBytes(dir / "art/font.fnt", buildBfnt(font));
    writeBytes(dir / "pal.ZEM", archiveHead(0, std::vector<std::uint8_t>(1024, 0)));
    // The second mention of the image is there for the dependency file, which must list it once
    // all the same. Both mentions use `imageName`, so a scene with an odd file name also has it in
    // the settings text.
    writeText(dir / "art/set.txt", "*Palette pal.ZEM\r\n%8\r\n" + imageName + "\r\nfont.fnt\r\n" + imageName + "\r\n");
}

// After the outputs and the settings file come the inputs in the order in which the settings name
// them, each once. The empty rules below them let make go on when one of these files has been
// deleted. The settings file gets no such rule.
const std::string kSceneDepfile =
    "out/set.ZEM out/set.ZEH: art/set.txt \\\n"
    " pal.ZEM \\\n"
    " art/hero.bmp \\\n"
    " art/font.fnt\n"
    "\n"
    "pal.ZEM:\n"
    "\n"
    "art/hero.bmp:\n"
    "\n"
    "art/font.fnt:\n";

// The plain run writes next to the settings file and gives the bytes to compare with. Every
// spelling of the folder must then give the same three files in out and leave nothing new in art.
TEST(OutputDir, OutputsGoToTheFolderWithTheBytesOfARunWithout) {
    TempDir plain;
    writeScene(plain);
    // Two runs, as one writes set.ZEH and the one with -p writes ZEM_set.pas. Both files are
    // compared below.
    ASSERT_EQ(runZemBinary(plain.path(), {"art/set.txt"}).exitStatus, 0);
    ASSERT_EQ(runZemBinary(plain.path(), {"-p", "art/set.txt"}).exitStatus, 0);

    for (const char* folderOption : {"--output-dir=out", "--output-dir=out/", "--output-dir=out\\"}) {
        TempDir dir;
        writeScene(dir);
        // The literal "out\\" is the folder with one backslash at its end, and the settings path
        // has a backslash too: both must be taken as separators.
        const RunResult r = runZemBinary(dir.path(), {folderOption, "art\\set.txt"});
        EXPECT_EQ(r.exitStatus, 0) << folderOption << r.output;
        // The folder stands here as an argument of its own, so both ways of giving a value are
        // covered.
        EXPECT_EQ(runZemBinary(dir.path(), {"-p", "--output-dir", "out", "art/set.txt"}).exitStatus, 0);
        EXPECT_EQ(readBytes(dir / "out/set.ZEM"), readBytes(plain / "art/set.ZEM")) << folderOption;
        EXPECT_EQ(readBytes(dir / "out/set.ZEH"), readBytes(plain / "art/set.ZEH")) << folderOption;
        EXPECT_EQ(readBytes(dir / "out/ZEM_set.pas"), readBytes(plain / "art/ZEM_set.pas")) << folderOption;
        EXPECT_TRUE(soundArchiveFile(dir / "out/set.ZEM"));
        // The complete listing shows that no output was written beside the inputs as well.
        EXPECT_EQ(filesIn(dir / "art"), (std::vector<std::string>{"font.fnt", "hero.bmp", "set.txt"})) << folderOption;
    }
}

// A colon in a target would end the target list for make, so the dependency file must write it as
// "\:"; the C++ literals double the backslash. The two cases with out do the same with an ordinary
// name.
TEST(OutputDir, AFolderNamedLikeADriveIsAFolderToo) {
    struct Case {
        const char* folder;
        std::string inside;   // the folder the outputs land in
        const char* targets;  // the dependency file's targets
    };
    const std::vector<Case> cases = {
        {"c:", "c:", "c\\:/set.ZEM c\\:/set.ZEH:"},
        {"c:/", "c:", "c\\:/set.ZEM c\\:/set.ZEH:"},
        {"out", "out", "out/set.ZEM out/set.ZEH:"},
        {"out/", "out", "out/set.ZEM out/set.ZEH:"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeScene(dir);
        // Made in all the cases, so that the name exists as a real folder and the listing shows
        // which of the two folders the outputs went to.
        fs::create_directory(dir / "c:");
        // Taken before the run. The three files expected are then added to it, so a file that
        // turns up anywhere else in the folder fails the comparison.
        std::vector<std::string> expected = filesIn(dir.path());
        const RunResult r =
            runZemBinary(dir.path(), {"-v0", "--output-dir", c.folder, "--depfile=set.d", "art/set.txt"});
        EXPECT_EQ(r.exitStatus, 0) << c.folder << r.output;
        expected.insert(expected.end(), {c.inside + "/set.ZEH", c.inside + "/set.ZEM", "set.d"});
        // The new names were put at the end, while the listing they are compared with is in sorted
        // order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesIn(dir.path()), expected) << c.folder;
        EXPECT_TRUE(readText(dir / "set.d").starts_with(c.targets)) << c.folder << ": " << readText(dir / "set.d");
    }
}

// The folder is checked before the run begins, so even the old dependency file stays. That differs
// from a run that fails on an image, which removes it.
TEST(OutputDir, AFolderThatIsNotThereFailsBeforeAnythingIsWritten) {
    struct Case {
        const char* folder;
        std::string message;
    };
    // The second name exists but is a file, and it has a message of its own.
    const std::vector<Case> cases = {
        {"missing", "Error: output folder 'missing' does not exist.\r\n"},
        {"art/set.txt", "Error: output folder 'art/set.txt' is not a folder.\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeScene(dir);
        writeText(dir / "out/stale.d", "old");
        const std::vector<std::string> before = filesIn(dir.path());
        const RunResult r =
            runZemBinary(dir.path(), {"--output-dir", c.folder, "--depfile", "out/stale.d", "art/set.txt"});
        EXPECT_EQ(r.exitStatus, 1) << c.folder;
        // Compared whole, so neither a usage text nor any progress may come with the message.
        EXPECT_EQ(r.output, c.message) << c.folder;
        EXPECT_EQ(filesIn(dir.path()), before) << c.folder << ": nothing written, the dependency file kept";
    }
}

TEST(OutputOptions, UsageErrors) {
    // In the first case "set.txt" is taken as the value of --output-dir, which leaves no file
    // name. An empty value after "=", a longer spelling such as --output-directory, a bare "--"
    // and an option after the file name are refused as well.
    const std::vector<std::vector<std::string>> cases = {
        {"--output-dir", "set.txt"}, {"--output-dir=", "set.txt"},          {"--depfile", "set.txt"},
        {"--depfile=", "set.txt"},   {"--output-directory=out", "set.txt"}, {"--unknown", "set.txt"},
        {"--", "set.txt"},           {"set.txt", "--output-dir=out"},
    };
    for (const std::vector<std::string>& args : cases) {
        TempDir dir;
        writeText(dir / "set.txt", "");
        // The folder exists, so the refusal cannot be put down to a missing one.
        fs::create_directory(dir / "out");
        const RunResult r = runZemBinary(dir.path(), args);
        EXPECT_EQ(r.exitStatus, 1) << args.front();
        EXPECT_EQ(normaliseIdent(r.output), kUsage) << args.front();
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"out", "set.txt"})) << args.front();
    }
}

// The settings path is given with a backslash and must appear in the dependency file with a slash.
// The image stands twice in the settings and once in the expected text.
TEST(Depfile, NamesBothOutputsAndEveryFileTheRunOpenedOnce) {
    TempDir dir;
    writeScene(dir);
    const RunResult r =
        runZemBinary(dir.path(), {"-v0", "--output-dir", "out", "--depfile", "out/set.d", "art\\set.txt"});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(readText(dir / "out/set.d"), kSceneDepfile);

    // Without --output-dir the targets sit next to the settings file; "=" works too.
    ASSERT_EQ(runZemBinary(dir.path(), {"-p", "--depfile=set.d", "art/set.txt"}).exitStatus, 0);
    std::string expected = kSceneDepfile;
    // Only the 23 characters of the two targets are exchanged. The prerequisites stay the same,
    // since -p changes which outputs are written and not which files are read.
    expected.replace(0, std::string("out/set.ZEM out/set.ZEH").size(), "art/set.ZEM art/ZEM_set.pas");
    EXPECT_EQ(readText(dir / "set.d"), expected);
}

// A failed run deletes the previous outputs and the dependency file with them; a run
// that never began (no settings file, a usage error) leaves all of them.
TEST(Depfile, AFailedRunWritesNoneAndRemovesAStaleOneWithTheOutputs) {
    struct Case {
        const char* what;
        std::string settings;
        // When this is empty the run converts set.txt. Otherwise these are all the arguments after
        // the dependency file, so a case can name another file or one too many.
        std::vector<std::string> extraArgs;
        std::vector<std::string> left;
    };
    // In the first case the run has started when the image turns out to be missing, so set.d goes.
    // A settings file that is not there and two file names both stop it earlier, and set.d is
    // still listed.
    const std::vector<Case> cases = {
        {"an image that cannot be opened", "missing.bmp\r\n", {}, {"set.txt"}},
        {"settings file missing", "", {"missing.txt"}, {"set.d", "set.txt"}},
        {"a usage error", "", {"extra", "set.txt"}, {"set.d", "set.txt"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeText(dir / "set.txt", c.settings);
        // What it says does not matter: the test looks only at whether the file is still there.
        writeText(dir / "set.d", "stale");
        std::vector<std::string> args = {"--depfile", "set.d"};
        args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
        if (c.extraArgs.empty()) {
            args.push_back("set.txt");
        }
        EXPECT_EQ(runZemBinary(dir.path(), args).exitStatus, 1) << c.what;
        EXPECT_EQ(filesIn(dir.path()), c.left) << c.what;
    }
}

// An earlier run supplies real outputs and a real dependency file. The second run reads an image
// before it meets the forbidden line, so it has begun, and it must still leave the folder as it
// was.
TEST(Depfile, ARefusedRunLeavesTheOldOneWithThePreviousOutputs) {
    TempDir dir;
    writeScene(dir);
    ASSERT_EQ(runZemBinary(dir.path(), {"-v0", "--output-dir=out", "--depfile=out/set.d", "art/set.txt"}).exitStatus,
              0);
    // Must be taken before the second run. The new settings reach the archive as ../out/set.ZEM
    // because image names are looked up from the settings file's folder, here art.
    const auto before = folderSnapshot(dir / "out");
    // An image line naming the run's own archive refuses the run when it is reached.
    writeText(dir / "art/set.txt", "%8\r\nhero.bmp\r\n../out/set.ZEM\r\n");
    const RunResult r = runZemBinary(dir.path(), {"-v0", "--output-dir=out", "--depfile=out/set.d", "art/set.txt"});
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_NE(r.output.find("is this run's archive, not an image"), std::string::npos) << r.output;
    EXPECT_EQ(folderSnapshot(dir / "out"), before);
}

// The conversion itself succeeds and only the last file cannot be written. The run has to count as
// failed all the same, or a build tool would keep outputs without a record of what they were made
// from.
TEST(Depfile, ADependencyFileThatCannotBeWrittenFailsTheRun) {
    struct Case {
        const char* what;
        std::string imageName;
        std::string depfile;
    };
    const std::vector<Case> cases = {
        {"folder missing", "hero.bmp", "no/such/folder/set.d"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeScene(dir, c.imageName);
        const RunResult r =
            runZemBinary(dir.path(), {"-v0", "--output-dir=out", "--depfile", c.depfile, "art/set.txt"});
        EXPECT_EQ(r.exitStatus, 1) << c.what;
        // Searched for rather than compared whole, and with the path exactly as it was given on
        // the command line.
        EXPECT_NE(r.output.find("Error: '" + c.depfile + "' could not be written.\r\n"), std::string::npos)
            << c.what << ": " << r.output;
        EXPECT_EQ(filesIn(dir / "out"), std::vector<std::string>{}) << c.what << ": the outputs are removed";
    }
}

TEST(Depfile, ReplacesTheOldOneWholeAndLeavesNoTemporaryFile) {
    TempDir dir;
    writeScene(dir);
    // Longer than the new text on purpose: if the file were overwritten in place without being
    // cut, the end of the old contents would remain and the comparison would fail.
    writeText(dir / "out/set.d",
              "old contents that are longer than the new dependency file ......................"
              "...................................................................................");
    ASSERT_EQ(runZemBinary(dir.path(), {"-v0", "--output-dir=out", "--depfile=out/set.d", "art/set.txt"}).exitStatus,
              0);
    EXPECT_EQ(readText(dir / "out/set.d"), kSceneDepfile);
    // The exact listing would show a temporary file left beside the three results.
    EXPECT_EQ(filesIn(dir / "out"), (std::vector<std::string>{"set.ZEH", "set.ZEM", "set.d"}));
}

// The names are compared as files and not as typed: "./log.txt" collides with "log.txt", and
// "out/" with "set.ZEM" gives the error file's "out/set.ZEM". The last case has no dependency file
// and covers the error file against the archive.
TEST(Depfile, ANameThatIsAlsoAnotherFileOfTheRunIsRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--depfile", "set.txt", "set.txt"},
         "Error: 'set.txt' is both the settings file and the dependency file.\r\n"},
        {{"--depfile", "out/set.ZEH", "--output-dir", "out", "set.txt"},
         "Error: 'out/set.ZEH' is both the symbol file and the dependency file.\r\n"},
        {{"-o", "log.txt", "--depfile", "./log.txt", "set.txt"},
         "Error: 'log.txt' is both the error file and the dependency file.\r\n"},
        {{"-o", "out/set.ZEM", "--output-dir=out/", "set.txt"},
         "Error: 'out/set.ZEM' is both the error file and the archive.\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // A recognisable content, so that the check at the end would notice if the settings file
        // had been emptied or replaced.
        writeText(dir / "set.txt", "; keep me\n");
        fs::create_directory(dir / "out");
        const RunResult r = runZemBinary(dir.path(), c.args);
        EXPECT_EQ(r.exitStatus, 1) << c.message;
        EXPECT_EQ(r.output, c.message);
        // Neither the log nor an output may exist, so the clash has to be found before any file is
        // opened for writing.
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"out", "set.txt"})) << c.message;
        EXPECT_EQ(readText(dir / "set.txt"), "; keep me\n");
    }
}

TEST(Depfile, ADependencyFileOnAFullDiskFailsTheRun) {
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    TempDir dir;
    writeScene(dir);
    // The link can be opened and fails only when it is written to, unlike a missing folder. zem
    // has to write through it: putting a new file in place of the link would succeed, and the
    // failure expected here would not come.
    fs::create_symlink("/dev/full", dir / "set.d");
    const RunResult r = runZemBinary(dir.path(), {"-v0", "--output-dir=out", "--depfile=set.d", "art/set.txt"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.output.find("Error: 'set.d' could not be written.\r\n"), std::string::npos) << r.output;
    EXPECT_EQ(filesIn(dir / "out"), std::vector<std::string>{});
}

// --- GNU make and Ninja reading the dependency file

bool haveTool(const std::string& name) {
    // The shell's own lookup gives status 0 when the tool is on the PATH, and its output is thrown
    // away. The name goes into the command unquoted, so it has to be a plain word such as make.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Settings and an image whose names need every escape: a blank, '$' and '#'.
const std::string kOddImage = "my hero $1#.bmp";

// The odd name becomes both the name of the image file and the text of the two image lines, so it
// travels from the settings through the dependency file to the build tool.
void writeBuildScene(const TempDir& dir) {
    writeScene(dir, kOddImage);
}

// Makes `file` (under `dir`) newer than every other file there by two seconds or more,
// on file systems that keep whole seconds too: the others are set back two seconds and
// `file` is given the present time.
void makeNewest(const TempDir& dir, const fs::path& file) {
    // Each of the other files moves back from its own time, so their order among themselves is
    // kept and no second input becomes newer than the outputs. The comparison is by file and not
    // by spelling, so `file` may be written differently from the path the iterator gives.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file() && !fs::equivalent(entry.path(), file)) {
            fs::last_write_time(entry.path(), entry.last_write_time() - std::chrono::seconds(2));
        }
    }
    // Comes after the loop and uses the present time, so the file is also newer than outputs that
    // were built a moment ago.
    fs::last_write_time(file, fs::file_time_type::clock::now());
}

// The rule of the README: convert when the settings file or anything it pulled in
// last time changed.
const std::string kMakefile = std::string(
                                  "out/set.ZEM: art/set.txt\n"
                                  "\t'") +
                              ZEM_BINARY +
                              "' -v0 --output-dir out --depfile out/set.d art/set.txt\n"
                              "-include out/set.d\n";

bool makeIsUpToDate(const TempDir& dir) {
    // With -q make builds nothing and ends with 0 only when the target is up to date. An error in
    // the Makefile or in the dependency file gives another status and so also counts as not up to
    // date.
    return runProgram(dir.path(), "make", {"-q", "out/set.ZEM"}).exitStatus == 0;
}

TEST(DepfileBuild, GnuMakeRebuildsWhenAnImageChangesAndOnlyThen) {
    if (!haveTool("make")) {
        GTEST_SKIP() << "GNU make is not installed: skipped";
    }
    TempDir dir;
    writeBuildScene(dir);
    writeText(dir / "Makefile", kMakefile);
    // There is no out/set.d yet. The "-include" line passes over a missing file without an error,
    // and the missing archive is reason enough to build.
    ASSERT_EQ(runProgram(dir.path(), "make", {"out/set.ZEM"}).exitStatus, 0);
    EXPECT_TRUE(makeIsUpToDate(dir)) << "nothing touched, nothing to build";

    // Only art/set.txt is named in the Makefile. For the other three make can know of the change
    // from the dependency file alone, so a name that was not escaped properly would show here.
    for (const char* input : {"art/my hero $1#.bmp", "art/font.fnt", "pal.ZEM", "art/set.txt"}) {
        makeNewest(dir, dir / input);
        // Both answers are needed: stale after the change and up to date after the build. A target
        // that is always remade would pass the first check and fail the second.
        EXPECT_FALSE(makeIsUpToDate(dir)) << input;
        ASSERT_EQ(runProgram(dir.path(), "make", {"out/set.ZEM"}).exitStatus, 0) << input;
        EXPECT_TRUE(makeIsUpToDate(dir)) << input;
    }

    // An image dropped from the settings file and deleted does not stop the build.
    writeText(dir / "art/set.txt", "font.fnt\r\n");
    // The old dependency file still lists the image at this point. Its empty rule makes make treat
    // the missing file as changed and run the conversion, where it would otherwise stop for want
    // of a rule.
    fs::remove(dir / "art" / kOddImage);
    EXPECT_EQ(runProgram(dir.path(), "make", {"out/set.ZEM"}).exitStatus, 0);
    EXPECT_TRUE(makeIsUpToDate(dir));
}

// With "deps = gcc" Ninja reads the dependency file after the command, keeps the names in its own
// log and deletes the file. Later runs therefore go by the log. "restat" makes Ninja look at the
// outputs' times again once the command has ended.
const std::string kNinjaFile = std::string(
                                   "rule zem\n"
                                   "  command = '") +
                               ZEM_BINARY +
                               "' -v0 --output-dir out --depfile out/set.d art/set.txt\n"
                               "  depfile = out/set.d\n"
                               "  deps = gcc\n"
                               "  restat = 1\n"
                               "build out/set.ZEM out/set.ZEH: zem art/set.txt\n";

std::string ninjaPlan(const TempDir& dir) {
    // -n only plans, so asking changes nothing, neither the outputs nor Ninja's log.
    return runProgram(dir.path(), "ninja", {"-n", "-d", "explain"}, true).output;
}

TEST(DepfileBuild, NinjaRebuildsWhenAnImageChangesAndOnlyThen) {
    if (!haveTool("ninja")) {
        GTEST_SKIP() << "Ninja is not installed: skipped";
    }
    TempDir dir;
    writeBuildScene(dir);
    writeText(dir / "build.ninja", kNinjaFile);
    ASSERT_EQ(runProgram(dir.path(), "ninja", {}).exitStatus, 0);
    EXPECT_NE(ninjaPlan(dir).find("no work to do"), std::string::npos) << "nothing touched, nothing to build";

    const std::string deps = runProgram(dir.path(), "ninja", {"-t", "deps"}).output;
    // The log holds names without escapes, one to a line and indented by four blanks. Matching the
    // line up to its end proves that the blank in the name did not split it into two files.
    EXPECT_NE(deps.find("    art/" + kOddImage + "\n"), std::string::npos) << deps;

    for (const char* input : {"art/my hero $1#.bmp", "art/font.fnt", "pal.ZEM"}) {
        makeNewest(dir, dir / input);
        // "[1/1]" means that one command is planned and that it is the only one.
        EXPECT_NE(ninjaPlan(dir).find("[1/1]"), std::string::npos) << input;
        ASSERT_EQ(runProgram(dir.path(), "ninja", {}).exitStatus, 0) << input;
        EXPECT_NE(ninjaPlan(dir).find("no work to do"), std::string::npos) << input;
    }
}

// --- Paths that GNU make and Ninja read alike, and those refused: each case runs
// through the real tools.

// A build tool driving zem as the README shows: its build file, a build, and whether
// the outputs are up to date.
struct BuildTool {
    // Does three jobs: it is looked up on the PATH, run as the program and compared with "ninja"
    // where the two tools need different checks.
    std::string name;
    std::string buildFile;
    std::string buildText;
    // Empty for Ninja, which then builds all its targets; make is given the archive's name.
    std::vector<std::string> buildArgs;
    // Tells whether a build would have nothing to do, without building. Each tool has its own way
    // to ask.
    bool (*upToDate)(const TempDir& dir);
};

// The settings file lies in the run folder here and not in art, so names inside it, the
// prerequisites and the paths the tests use are all spelled alike.
const std::string kZemCommand = std::string("'") + ZEM_BINARY + "' -v0 --output-dir out --depfile out/set.d set.txt";

bool makeUpToDate(const TempDir& dir) {
    return runProgram(dir.path(), "make", {"-q", "out/set.ZEM"}).exitStatus == 0;
}

bool ninjaUpToDate(const TempDir& dir) {
    return ninjaPlan(dir).find("no work to do") != std::string::npos;
}

// Built from kZemCommand while the program starts. Objects in one source file are set up in the
// order of their definitions, so that string has to stay above this table.
const std::vector<BuildTool> kBuildTools = {
    {"make",
     "Makefile",
     "out/set.ZEM: set.txt\n\t" + kZemCommand + "\n-include out/set.d\n",
     {"out/set.ZEM"},
     makeUpToDate},
    {"ninja",
     "build.ninja",
     "rule zem\n  command = " + kZemCommand +
         "\n  depfile = out/set.d\n  deps = gcc\n  restat = 1\nbuild out/set.ZEM out/set.ZEH: zem set.txt\n",
     {},
     ninjaUpToDate},
};

// The prerequisites that Ninja recorded from the dependency file for out/set.ZEM.
std::vector<std::string> ninjaDeps(const TempDir& dir) {
    // The listing is a heading and then one name to a line after four blanks. `pos` is the LF
    // before a line, so the name starts at pos + 5. In "h\n    a.bmp\n\n" pos is 1 and end is 11,
    // which gives the 5 characters from 6. The empty line after the last name ends the loop.
    const std::string listing = runProgram(dir.path(), "ninja", {"-t", "deps", "out/set.ZEM"}).output;
    std::vector<std::string> deps;
    std::size_t pos = listing.find('\n');
    while (pos != std::string::npos && listing.compare(pos + 1, 4, "    ") == 0) {
        const std::size_t end = listing.find('\n', pos + 1);
        deps.push_back(listing.substr(pos + 5, end - pos - 5));
        pos = end;
    }
    return deps;
}

// The tools of kBuildTools that are installed; a line for each one that is not.
std::vector<BuildTool> installedBuildTools() {
    std::vector<BuildTool> tools;
    for (const BuildTool& tool : kBuildTools) {
        if (haveTool(tool.name)) {
            tools.push_back(tool);
        } else {
            // Printed instead of skipped, because GTEST_SKIP would give up the whole test while
            // the other tool can still do its part. Callers skip only when the returned list is
            // empty.
            std::printf("%s is not installed: its cases are skipped\n", tool.name.c_str());
        }
    }
    return tools;
}

// Standard error is kept apart, so callers can require that the tool and zem had nothing to
// complain about.
RunResult build(const TempDir& dir, const BuildTool& tool) {
    return runProgram(dir.path(), tool.name, tool.buildArgs, true);
}

Bytes sceneFont() {
    BfntFixture font;
    font.pixels.assign(16, 1);
    return buildBfnt(font);
}

// The settings that do not name the file under test. They serve for the first build and again at
// the end, once the file has been dropped.
const std::string kFontOnly = "%8\r\nart/font.fnt\r\n";

// A scene for `tool` whose settings file names a font and then `file` (relative to
// the run folder; a BMP image when its name ends in ".bmp", else a font). It is built
// once with the font alone, so that outputs and a dependency file are there before.
void writePathScene(const TempDir& dir, const BuildTool& tool, const std::string& file) {
    fs::create_directories(dir / "art");
    fs::create_directories(dir / "out");
    // Most of the files lie in art, but "~/hero.bmp" needs a real folder called "~". No shell is
    // involved, so the name is not expanded.
    fs::create_directories((dir / file).parent_path());
    writeBytes(dir / "art/font.fnt", sceneFont());
    // The ending alone decides the content: "art/font:" and "art/lib(member)" do not end in .bmp
    // and become fonts.
    const bool bmp = file.ends_with(".bmp");
    writeBytes(dir / file, bmp ? makeBmp8(16, 8, 1, {0, 0, 0, 0, 255, 255, 255, 0}) : sceneFont());
    writeText(dir / tool.buildFile, tool.buildText);
    writeText(dir / "set.txt", kFontOnly);
    const RunResult first = build(dir, tool);
    // ASSERT can only be used in a function that returns void, and it leaves this function, not
    // the test that called it.
    ASSERT_EQ(first.exitStatus, 0) << tool.name << ": " << first.output << first.errors;
    // Written after the build, so that set.txt is newer than the outputs and the next build has a
    // reason to run zem.
    writeText(dir / "set.txt", kFontOnly + file + "\r\n");
}

struct PathCase {
    std::string file;       // named by the settings file as written
    std::string character;  // as the refusal shows it; empty: written, and read as the path
};

// The place of a character can matter. '~' is accepted inside a name and refused at the start, ':'
// is refused only at the end, and "lib(member)" is refused while "lib(member).bmp" passes. The
// bytes 0x95 0x5C are one Shift-JIS character whose second byte equals a backslash, and it must
// not be taken for a separator. That literal is split because an 'a' straight after \x5c would be
// read as another hex digit.
const std::vector<PathCase> kPathCases = {
    {"art/my hero.bmp", ""},
    {"art/price$1.bmp", ""},
    {"art/no#1.bmp", ""},
    {"art/a:b.bmp", ""},
    {"art/(x)]{z}~,+@!-.bmp", ""},
    {"art/lib(member).bmp", ""},
    {"art/\x95\x5c"
     "a.bmp",
     ""},
    {"art/100%.bmp", "'%'"},
    {"art/a=b.bmp", "'='"},
    {"art/a;b.bmp", "';'"},
    {"art/a|b.bmp", "'|'"},
    {"art/a*b.bmp", "'*'"},
    {"art/a?b.bmp", "'?'"},
    {"art/a[1].bmp", "'['"},
    {"art/hero's.bmp", "'''"},
    {"art/\"q\".bmp", "'\"'"},
    {"art/a&b.bmp", "'&'"},
    {"art/a^b.bmp", "'^'"},
    {"art/a<b.bmp", "'<'"},
    {"art/a>b.bmp", "'>'"},
    {"art/a`b.bmp", "'`'"},
    {"art/tab\there.bmp", "0x09"},
    {"art/bell\x07.bmp", "0x07"},
    {"~/hero.bmp", "'~'"},
    {"art/font:", "':'"},
    {"art/lib(member)", "')'"},
};

// `text` without zem's warning lines (a name the identifier rule changed, say).
std::string withoutWarningLines(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its LF. For "ab" find gives npos, the smaller value is 1 and the
        // line is "ab". The loop condition keeps an empty text out, for which size() - 1 would
        // wrap around.
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1);
        const std::string line = text.substr(start, end + 1 - start);
        if (line.find(": warning: ") == std::string::npos) {
            // The line is kept with its LF, so a text without warnings comes back unchanged.
            kept += line;
        }
        start = end + 1;
    }
    return kept;
}

// A written path: the build is up to date, out of date once the file changes, and
// goes on when the file is dropped from the settings file and deleted.
void expectReadAsThePath(const TempDir& dir, const BuildTool& tool, const std::string& file) {
    // Expects the folder as writePathScene leaves it: built once, with set.txt already naming
    // `file`. The steps build on each other, so their order cannot be changed.
    const std::string what = tool.name + " " + file;
    const RunResult r = build(dir, tool);
    ASSERT_EQ(r.exitStatus, 0) << what << ": " << r.output << r.errors;
    // A warning from zem is allowed, as an odd file name may cause one. Anything else on standard
    // error, such as a complaint of make about the dependency file, fails the case.
    EXPECT_EQ(withoutWarningLines(r.errors), "") << what;
    EXPECT_TRUE(tool.upToDate(dir)) << what;
    makeNewest(dir, dir / file);
    EXPECT_FALSE(tool.upToDate(dir)) << what << ": the change is not seen";
    ASSERT_EQ(build(dir, tool).exitStatus, 0) << what;
    EXPECT_TRUE(tool.upToDate(dir)) << what;
    if (tool.name == "ninja") {
        // Only Ninja keeps the names in a log that can be listed. The full list proves that the
        // path arrived as one name, unaltered and without extra entries beside it.
        EXPECT_EQ(ninjaDeps(dir), (std::vector<std::string>{"set.txt", "art/font.fnt", file})) << what;
    }
    // The settings must stop naming the file before it is deleted, or zem itself would fail on the
    // missing image. What is tested is that the tool's older record of the file does not stop the
    // build.
    writeText(dir / "set.txt", kFontOnly);
    fs::remove(dir / file);
    EXPECT_EQ(build(dir, tool).exitStatus, 0) << what;
    EXPECT_TRUE(tool.upToDate(dir)) << what;
}

// A refused path: the run fails with the line naming it, the outputs and the
// dependency file stay as they were, and the build goes on once the settings file
// no longer names it.
void expectRefused(const TempDir& dir, const BuildTool& tool, const PathCase& c) {
    const std::string what = tool.name + " " + c.file;
    // Holds what the build with the font alone left behind. It is taken before the refused run, so
    // it can show that this run touched nothing.
    const auto before = folderSnapshot(dir / "out");
    const RunResult r = build(dir, tool);
    // This is the status of the build tool and not of zem, and the tools use different numbers for
    // a failed command, so only zero is ruled out.
    EXPECT_NE(r.exitStatus, 0) << what;
    // For "art/100%.bmp" the line ends in "misread its '%'." A control character is shown by its
    // code instead, so a tab gives 0x09.
    const std::string line = "Error: the dependency file cannot name '" + c.file +
                             "': make or Ninja would misread its " + c.character + ".\r\n";
    // Searched for, as the build tool prints lines of its own around those of zem.
    EXPECT_NE(r.output.find(line), std::string::npos) << what << ": " << r.output;
    EXPECT_EQ(folderSnapshot(dir / "out"), before) << what;
    writeText(dir / "set.txt", kFontOnly);
    // The refusal must leave nothing behind that blocks the next build, so the same folder is used
    // again with the font alone.
    EXPECT_EQ(build(dir, tool).exitStatus, 0) << what;
    EXPECT_TRUE(tool.upToDate(dir)) << what;
}

TEST(DepfileBuild, EveryPathIsReadAsItselfByMakeAndNinjaOrTheRunIsRefused) {
    const std::vector<BuildTool> tools = installedBuildTools();
    if (tools.empty()) {
        GTEST_SKIP() << "neither GNU make nor Ninja is installed: skipped";
    }
    for (const BuildTool& tool : tools) {
        for (const PathCase& c : kPathCases) {
            // Each pair of tool and path starts in a new folder, since the cases delete files,
            // shift file times and leave Ninja's log behind.
            TempDir dir;
            writePathScene(dir, tool, c.file);
            if (c.character.empty()) {
                expectReadAsThePath(dir, tool, c.file);
            } else {
                expectRefused(dir, tool, c);
            }
        }
    }
}

// zem reads the archive and then writes it again. If the dependency file listed it, the archive
// would depend on itself, which both tools treat as a cycle.
TEST(DepfileBuild, TheRunsOwnArchiveReadByPaletteIsNoPrerequisite) {
    const std::vector<BuildTool> tools = installedBuildTools();
    if (tools.empty()) {
        GTEST_SKIP() << "neither GNU make nor Ninja is installed: skipped";
    }
    for (const BuildTool& tool : tools) {
        // The second spelling leads to the same file through "." and "..", so comparing the names
        // as text would not recognise it.
        for (const std::string palette : {"out/set.ZEM", "./out/../out/set.ZEM"}) {
            const std::string what = tool.name + " " + palette;
            TempDir dir;
            // Needed for more than the build file: its first build creates out/set.ZEM, which the
            // palette line then reads.
            writePathScene(dir, tool, "art/hero.bmp");
            writeText(dir / "set.txt", "*Palette " + palette + "\r\n" + kFontOnly + "art/hero.bmp\r\n");
            const RunResult r = build(dir, tool);
            ASSERT_EQ(r.exitStatus, 0) << what << ": " << r.output << r.errors;
            // make only warns about a target that depends on itself and carries on with status 0,
            // so standard error has to be looked at too.
            EXPECT_EQ(r.errors, "") << what;
            if (tool.name == "ninja") {  // Ninja takes the file into its own log and deletes it
                EXPECT_EQ(ninjaDeps(dir), (std::vector<std::string>{"set.txt", "art/font.fnt", "art/hero.bmp"}))
                    << what;
            } else {
                // The whole text is compared, so the archive may appear neither among the
                // prerequisites nor as an empty rule below them.
                EXPECT_EQ(readText(dir / "out/set.d"),
                          "out/set.ZEM out/set.ZEH: set.txt \\\n"
                          " art/font.fnt \\\n"
                          " art/hero.bmp\n"
                          "\n"
                          "art/font.fnt:\n"
                          "\n"
                          "art/hero.bmp:\n")
                    << what;
            }
            // The run has just rewritten the file its palette came from. Even so the tool must see
            // nothing left to do, or each build would start another.
            EXPECT_TRUE(tool.upToDate(dir)) << what;
        }
    }
}

}  // namespace
}  // namespace zem::test
