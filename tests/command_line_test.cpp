// The command line: options, help and version, in-process and through the real binaries.
#include "driver/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {
namespace {

// The parse tests hand argument lists straight to parseCommandLine and compare the fields of the
// CommandLine it returns; the help and version tests start the built binaries in a temporary
// folder and check exit status and both streams. One row here is an argument list without the
// program name, followed by the value each parsed field should have.
struct ParseCase {
    const char* what;
    std::vector<std::string> args;
    Request request;
    bool warnings;
    bool strict;
    // Holds std::nullopt when no form was chosen, which differs from a chosen but empty one.
    std::optional<std::string> messageForm;
    std::vector<std::string> rest;
    // Comes last with a default, so rows that parse without an error can stop at rest. The rows
    // are filled by position: a field added in the middle shifts the values of every row.
    UsageError error = UsageError::None;
};

TEST(CommandLine, RequestsAndNewOptions) {
    // The last argument is kept as the settings file even if it looks like an option, so {"-v0",
    // "--help"} converts a file named --help. Help and version are requests only as the sole
    // argument.
    const std::vector<ParseCase> cases = {
        {"--help alone", {"--help"}, Request::Help, false, false, std::nullopt, {}},
        {"-h alone", {"-h"}, Request::Help, false, false, std::nullopt, {}},
        {"--version alone", {"--version"}, Request::Version, false, false, std::nullopt, {}},
        {"-W", {"-W", "s.txt"}, Request::Convert, true, false, std::nullopt, {"s.txt"}},
        {"--warnings", {"--warnings", "s.txt"}, Request::Convert, true, false, std::nullopt, {"s.txt"}},
        {"--strict", {"--strict", "s.txt"}, Request::Convert, false, true, std::nullopt, {"s.txt"}},
        {"--messages=en", {"--messages=en", "s.txt"}, Request::Convert, false, false, "en", {"s.txt"}},
        {"the last --messages wins",
         {"--messages=utf8", "-v0", "--messages=sjis", "s.txt"},
         Request::Convert,
         false,
         false,
         "sjis",
         {"s.txt"}},
        {"--messages and its value apart",
         {"--messages", "en", "s.txt"},
         Request::Convert,
         false,
         false,
         "en",
         {"s.txt"}},
        {"beside the build options",
         {"-W", "--output-dir", "out", "--strict", "--depfile=s.d", "s.txt"},
         Request::Convert,
         true,
         true,
         std::nullopt,
         {"s.txt"}},
        {"a settings file named --help", {"-v0", "--help"}, Request::Convert, false, false, std::nullopt, {"--help"}},
        // A lone argument that reads as an option leaves no settings file (zem's
        // Shift-JIS form still takes it for one: the run decides).
        {"-W alone", {"-W"}, Request::Convert, false, false, std::nullopt, {"-W"}, UsageError::NoSettingsFile},
        {"--messages=en alone",
         {"--messages=en"},
         Request::Convert,
         false,
         false,
         std::nullopt,
         {"--messages=en"},
         UsageError::NoSettingsFile},
        {"nothing at all", {}, Request::Convert, false, false, std::nullopt, {}, UsageError::NoSettingsFile},
        {"an option after the settings file",
         {"s.txt", "-v"},
         Request::Convert,
         false,
         false,
         std::nullopt,
         {"s.txt", "-v"},
         UsageError::OptionAfterSettings},
    };
    for (const ParseCase& c : cases) {
        const CommandLine line = parseCommandLine(c.args);
        // Holds for the rows with an error too: a lone -W gives NoSettingsFile and stays in rest,
        // yet optionsRead is true and warnings is false.
        EXPECT_TRUE(line.optionsRead) << c.what;
        EXPECT_EQ(line.request, c.request) << c.what;
        EXPECT_EQ(line.warnings, c.warnings) << c.what;
        EXPECT_EQ(line.strict, c.strict) << c.what;
        EXPECT_EQ(line.messageForm, c.messageForm) << c.what;
        EXPECT_EQ(line.rest, c.rest) << c.what;
        EXPECT_EQ(line.error, c.error) << c.what;
    }
}

TEST(CommandLine, NoWarningsOption) {
    for (const char* option : {"-w", "--no-warnings"}) {
        const CommandLine line = parseCommandLine({option, "s.txt"});
        EXPECT_TRUE(line.namesSettingsFile()) << option;
        // The option sets a flag of its own. Leaving warnings false would not be enough to record
        // it, since warnings is also false when neither option is given.
        EXPECT_TRUE(line.noWarnings) << option;
        EXPECT_FALSE(line.warnings) << option;
    }
}

// A word that is nearly an option is refused and not matched by its beginning: --warning is not
// --warnings, and -Wall is not -W. The request words fail as well once a settings file follows
// them.
TEST(CommandLine, UnknownWordOptionsAreUsageErrors) {
    struct ErrorCase {
        std::vector<std::string> args;
        UsageError error;
        // The option as it was typed, which errorArgument must return for the message.
        std::string argument;
    };
    // An option that takes its value from the next argument uses up s.txt, so {"-o", "s.txt"} ends
    // with NoSettingsFile and names -o. An equals sign with nothing after it is ValueMissing
    // instead.
    const std::vector<ErrorCase> cases = {
        {{"--help", "s.txt"}, UsageError::UnknownOption, "--help"},
        {{"-h", "s.txt"}, UsageError::UnknownOption, "-h"},
        {{"--version", "s.txt"}, UsageError::UnknownOption, "--version"},
        {{"--warning", "s.txt"}, UsageError::UnknownOption, "--warning"},
        {{"-Wall", "s.txt"}, UsageError::UnknownOption, "-Wall"},
        {{"-wx", "s.txt"}, UsageError::UnknownOption, "-wx"},
        {{"--", "s.txt"}, UsageError::UnknownOption, "--"},
        {{"-", "s.txt"}, UsageError::UnknownOption, "-"},
        {{"--bogus", "s.txt"}, UsageError::UnknownOption, "--bogus"},
        {{"--messages", "s.txt"}, UsageError::NoSettingsFile, "--messages"},
        {{"-o", "s.txt"}, UsageError::NoSettingsFile, "-o"},
        {{"--depfile=", "s.txt"}, UsageError::ValueMissing, "--depfile="},
    };
    for (const ErrorCase& c : cases) {
        const CommandLine line = parseCommandLine(c.args);
        // This tells the two kinds of NoSettingsFile apart: false here, where -o took the only
        // file name, and true for a lone -W in the test above.
        EXPECT_FALSE(line.optionsRead) << c.args.front();
        EXPECT_FALSE(line.namesSettingsFile()) << c.args.front();
        EXPECT_EQ(line.error, c.error) << c.args.front();
        EXPECT_EQ(line.errorArgument, c.argument) << c.args.front();
    }
}

bool isPrintableAsciiWithLf(const std::string& text) {
    for (const char ch : text) {
        // Bytes from 0x80 up are refused whether char is signed or not: they are either negative,
        // so below ' ', or above '~'. Tabs and carriage returns fail too, and an empty text
        // passes.
        if (ch != '\n' && (ch < ' ' || ch > '~')) {
            return false;
        }
    }
    return true;
}

TEST(CommandLine, HelpListsEveryOptionOnStandardOutput) {
    TempDir dir;
    for (const char* option : {"--help", "-h"}) {
        const RunResult r = runProgram(dir.path(), ZEM_BINARY, {option}, true);
        EXPECT_EQ(r.exitStatus, 0) << option;
        EXPECT_EQ(r.errors, "") << option;
        EXPECT_TRUE(isPrintableAsciiWithLf(r.output)) << option;
        // The space at the end of "-v " matters: without it the entry would already be satisfied
        // by "-v<n>".
        for (const char* mentioned : {"-v ",
                                      "-v<n>",
                                      "-p ",
                                      "-o <file>",
                                      "-o<file>",
                                      "--output-dir <dir>",
                                      "--depfile <file>",
                                      "--messages=FORM",
                                      "sjis",
                                      "utf8",
                                      "en ",
                                      "ZEM_MESSAGES",
                                      "-w, --no-warnings",
                                      "-W, --warnings",
                                      "PNG",
                                      "--strict",
                                      "-h, --help",
                                      "--version",
                                      ".ZEM",
                                      ".ZEH",
                                      "ZEM_name.pas",
                                      "Exit status",
                                      "man zem"}) {
            EXPECT_NE(r.output.find(mentioned), std::string::npos) << option << " does not mention " << mentioned;
        }
        // Each line is measured without its line feed. For "ab\ncd\n" the first end is 2 and
        // lineStart becomes 3, then end is 5, so both lengths are 2.
        std::size_t lineStart = 0;
        for (std::size_t end = r.output.find('\n'); end != std::string::npos; end = r.output.find('\n', lineStart)) {
            EXPECT_LE(end - lineStart, 80U) << r.output.substr(lineStart, end - lineStart);
            lineStart = end + 1;
        }
    }
    // The programs ran in this folder, so asking for help must not leave a file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CommandLine, VersionNamesProgramAndBuild) {
    TempDir dir;
    struct VersionCase {
        std::string program;
        std::string name;
    };
    // zemdump joins the list only in builds that define ZEM_HAVE_ZEMDUMP; its path is not used
    // otherwise.
    std::vector<VersionCase> cases = {{ZEM_BINARY, "zem "}};
#ifdef ZEM_HAVE_ZEMDUMP
    cases.push_back({ZEMDUMP_BINARY, "zemdump "});
#endif
    for (const VersionCase& c : cases) {
        const RunResult r = runProgram(dir.path(), c.program, {"--version"}, true);
        EXPECT_EQ(r.exitStatus, 0) << c.name;
        EXPECT_EQ(r.errors, "") << c.name;
        // rfind with position 0 can match only at the start, so this is a prefix test: the output
        // has to begin with "zem 1." or "zemdump 1.".
        ASSERT_EQ(r.output.rfind(c.name + "1.", 0), 0U) << r.output;
        const std::size_t firstEnd = r.output.find('\n');
        // Must stop the test here: npos + 1 wraps to 0, and the substr below would then return the
        // whole output as the build line.
        ASSERT_NE(firstEnd, std::string::npos);
        const std::string buildLine = r.output.substr(firstEnd + 1);
        EXPECT_EQ(buildLine.rfind("built with ", 0), 0U) << buildLine;
        // The first line feed has to be the last character, so exactly one line follows the
        // version. An empty rest would pass this check, as both sides are then npos, but it fails
        // the prefix check before it.
        EXPECT_EQ(buildLine.find('\n'), buildLine.size() - 1) << "one build line: " << buildLine;
    }
}

}  // namespace
}  // namespace zem::test
