// What a settings file names as an image, a font or a *Palette archive, when that is no
// regular file (a FIFO, a folder, a device), through the real binary in every message
// form: refused at once, before anything opens it for reading (a FIFO opened for
// reading would wait for a writer), with the line a missing file gives in the sjis
// form and "'x' is not a regular file" in the others; the outputs as the run's ending
// says (a failed image deletes them, a palette not taken over leaves a completed run).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "support/archive_check.hpp"
#include "support/bmp_fixture.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Ends a run that hangs; a run that does not takes milliseconds.
constexpr unsigned kGuardSeconds = 60;

constexpr char kPreviousArchive[] = "the previous archive";
constexpr char kPreviousSymbols[] = "the previous symbol file";

enum class Kind { Missing, Fifo, Folder, Device };

struct KindCase {
    Kind kind;
    const char* what;
};

constexpr KindCase kKinds[] = {
    {Kind::Fifo, "FIFO"},
    {Kind::Folder, "folder"},
    {Kind::Device, "device"},
};

// Makes `path` an input of `kind` (a device is a link to /dev/null, for its name).
void makeInput(const fs::path& path, Kind kind) {
    switch (kind) {
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
            break;
        case Kind::Folder:
            fs::create_directory(path);
            break;
        case Kind::Device:
            fs::create_symlink("/dev/null", path);
            break;
        case Kind::Missing:
            break;
    }
}

struct Role {
    const char* what;
    const char* input;     // its name in the settings file
    const char* settings;  // around an image that converts
    bool completes;        // the run goes on without the input
};

constexpr Role kRoles[] = {
    {"BMP image", "in.bmp", "%8\nhero.bmp\nin.bmp\n", false},
    {"PNG image", "in.png", "%8\nhero.bmp\nin.png\n", false},
    {"BFNT+ font", "in.fnt", "%8\nhero.bmp\nin.fnt\n", false},
    {"*Palette archive", "in.ZEM", "*Palette in.ZEM\n%8\nhero.bmp\n", true},
};

// The line for a missing input and for one that is no regular file, in one form.
struct FormLines {
    const char* form;
    std::string imageMissing;
    std::string imageNotRegular;
    std::string paletteMissing;
    std::string paletteNotRegular;
};

std::vector<FormLines> formLines() {
    const std::string paletteSjis = formatMessage(MessageForm::ShiftJis, msg::ImportCannotRead, "in.ZEM");
    // 'in.ZEM'というファイルが読めません。
    const std::string paletteUtf8 =
        "'in.ZEM'\xE3\x81\xA8\xE3\x81\x84\xE3\x81\x86\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C"
        "\xE8\xAA\xAD\xE3\x82\x81\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82\n";
    return {
        {"sjis", "  could not open  Abort.\r\n", "  could not open  Abort.\r\n", crlf(paletteSjis), crlf(paletteSjis)},
        // The forms that frame their failures and warnings write them on standard error.
        {"utf8", "set.txt:3: error: IN: could not open: No such file or directory\n",
         "set.txt:3: error: IN: 'IN' is not a regular file\n", "set.txt:1: warning: " + paletteUtf8,
         "set.txt:1: warning: 'in.ZEM' is not a regular file\n"},
        {"en", "set.txt:3: error: IN: cannot open the file: No such file or directory\n",
         "set.txt:3: error: IN: 'IN' is not a regular file\n",
         "set.txt:1: warning: in.ZEM: cannot read the palette archive\n",
         "set.txt:1: warning: in.ZEM: the palette archive is not a regular file\n"},
    };
}

// `text` with every "IN" written as `name`.
std::string named(std::string text, const std::string& name) {
    for (std::size_t at = text.find("IN"); at != std::string::npos; at = text.find("IN", at + name.size())) {
        text.replace(at, 2, name);
    }
    return text;
}

// `text` with its one `from` written as `to`; empty when `from` is not in it once.
std::string replacedOnce(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
        return {};
    }
    return text.substr(0, at) + to + text.substr(at + from.size());
}

struct Outcome {
    RunResult run;
    std::vector<std::string> files;
    bool archiveSound = false;
};

// A run of the role's settings file over the input made as `kind`, with the outputs
// of an earlier run in place.
Outcome runOver(const Role& role, Kind kind, const char* form) {
    TempDir dir;
    writeBytes(dir / "hero.bmp", makeBmp8(16, 8, 1, {0, 0, 0, 0, 255, 255, 255, 0}));
    writeText(dir / "set.txt", role.settings);
    writeText(dir / "set.ZEM", kPreviousArchive);
    writeText(dir / "set.ZEH", kPreviousSymbols);
    makeInput(dir / role.input, kind);
    Outcome outcome;
    outcome.run = runGuarded(dir.path(), {"/usr/bin/env", std::string("ZEM_MESSAGES=") + form, ZEM_BINARY, "set.txt"},
                             kGuardSeconds);
    // What the user reads: standard output, then standard error.
    outcome.run.output += outcome.run.errors;
    outcome.files = namesIn(dir.path());
    outcome.archiveSound = static_cast<bool>(soundArchiveFile(dir / "set.ZEM"));
    if (role.completes) {
        EXPECT_NE(readText(dir / "set.ZEH"), kPreviousSymbols) << role.what;
    }
    return outcome;
}

// The files left: the inputs, and the outputs when the run completed.
std::vector<std::string> filesAfter(const Role& role, Kind kind) {
    std::vector<std::string> files = {"hero.bmp", "set.txt"};
    if (kind != Kind::Missing) {
        files.emplace_back(role.input);
    }
    if (role.completes) {
        files.insert(files.end(), {"set.ZEH", "set.ZEM"});
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(InputKinds, InputsThatAreNoRegularFilesAreRefusedWithTheLineOfTheirForm) {
    for (const Role& role : kRoles) {
        for (const FormLines& lines : formLines()) {
            const std::string where = std::string(role.what) + ", " + lines.form;
            const std::string missingLine =
                named(role.completes ? lines.paletteMissing : lines.imageMissing, role.input);
            const std::string refusedLine =
                named(role.completes ? lines.paletteNotRegular : lines.imageNotRegular, role.input);
            const Outcome missing = runOver(role, Kind::Missing, lines.form);
            EXPECT_EQ(missing.run.exitStatus, role.completes ? 0 : 1) << where;
            ASSERT_FALSE(replacedOnce(missing.run.output, missingLine, refusedLine).empty())
                << where << ": " << missing.run.output;
            EXPECT_EQ(missing.files, filesAfter(role, Kind::Missing)) << where;
            EXPECT_EQ(missing.archiveSound, role.completes) << where;
            for (const KindCase& kind : kKinds) {
                const std::string what = where + ", " + kind.what;
                const Outcome refused = runOver(role, kind.kind, lines.form);
                EXPECT_EQ(refused.run.exitStatus, missing.run.exitStatus) << what;
                // The run is the missing file's, the one line aside.
                EXPECT_EQ(refused.run.output, replacedOnce(missing.run.output, missingLine, refusedLine)) << what;
                EXPECT_EQ(refused.files, filesAfter(role, kind.kind)) << what;
                EXPECT_EQ(refused.archiveSound, role.completes) << what;
            }
        }
    }
}

// An image path that names no regular file as written is tried next to the settings
// file, as a missing one is.
TEST(InputKinds, AnImageThatIsNoRegularFileAsWrittenIsTakenFromTheSettingsFolder) {
    TempDir dir;
    fs::create_directory(dir / "art");
    writeText(dir / "art" / "set.txt", "%8\nhero.bmp\n");
    writeBytes(dir / "art" / "hero.bmp", makeBmp8(16, 8, 1, {0, 0, 0, 0, 255, 255, 255, 0}));
    ASSERT_EQ(::mkfifo((dir / "hero.bmp").c_str(), 0644), 0);
    const RunResult r =
        runGuarded(dir.path(), {"/usr/bin/env", "ZEM_MESSAGES=en", ZEM_BINARY, "art/set.txt"}, kGuardSeconds);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_TRUE(soundArchiveFile(dir / "art" / "set.ZEM"));
    // Where neither is one, the line names the first.
    fs::remove(dir / "art" / "hero.bmp");
    fs::create_directory(dir / "art" / "hero.bmp");
    const RunResult refused =
        runGuarded(dir.path(), {"/usr/bin/env", "ZEM_MESSAGES=en", ZEM_BINARY, "art/set.txt"}, kGuardSeconds);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errors.find("art/set.txt:2: error: hero.bmp: 'hero.bmp' is not a regular file\n"),
              std::string::npos)
        << refused.errors;
}

// A settings file read from a pipe, as «zem --output-dir . <(generate)» gives it, is
// still read.
TEST(InputKinds, ASettingsFileMayBeAPipe) {
    TempDir dir;
    writeBytes(dir / "hero.bmp", makeBmp8(16, 8, 1, {0, 0, 0, 0, 255, 255, 255, 0}));
    const RunResult r = runGuarded(
        dir.path(),
        {"/bin/bash", "-c", "ZEM_MESSAGES=en \"$0\" --output-dir . <(printf '%%8\\nhero.bmp\\n')", ZEM_BINARY},
        kGuardSeconds);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("Total 2 patterns"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace zem::test
