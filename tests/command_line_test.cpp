// The command line: options, help and version, in-process and through the real binaries.
#include "driver/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {
namespace {

// Parsing is checked in-process through parseCommandLine, then help and version are checked by
// running the built programs in a temporary directory. The parsing tests are table driven: a row
// holds an argument list beside the fields it must produce, and its label is printed when a
// comparison fails. Argument lists that must be refused give an empty optional instead of a
// CommandLine. The process tests compare exit status, standard error and the shape of standard
// output, and the help test also checks that its directory stays empty.
struct ParseCase {
    const char* what;
    std::vector<std::string> args;
    Request request;
    bool warnings;
    bool strict;
    // An empty optional means that no message form was given, which the comparison keeps apart
    // from a form that was given.
    std::optional<std::string> messageForm;
    // The words left after the options and their values are taken out. For "--messages=utf8 -v0
    // --messages=sjis s.txt" that is s.txt alone, so -v0 must not show up here.
    std::vector<std::string> rest;
};

TEST(CommandLine, RequestsAndNewOptions) {
    // The last two rows fix how position decides a word's meaning: "--help" alone asks for help,
    // but after "-v0" it is the settings file, and a lone "-W" is a settings file too.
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
        {"a settings file named -W", {"-W"}, Request::Convert, false, false, std::nullopt, {"-W"}},
    };
    for (const ParseCase& c : cases) {
        const std::optional<CommandLine> line = parseCommandLine(c.args);
        // Stops the test on a refused list, because the comparisons below dereference the
        // optional.
        ASSERT_TRUE(line.has_value()) << c.what;
        EXPECT_EQ(line->request, c.request) << c.what;
        EXPECT_EQ(line->warnings, c.warnings) << c.what;
        EXPECT_EQ(line->strict, c.strict) << c.what;
        EXPECT_EQ(line->messageForm, c.messageForm) << c.what;
        EXPECT_EQ(line->rest, c.rest) << c.what;
    }
}

TEST(CommandLine, UnknownWordOptionsAreUsageErrors) {
    // Near misses of accepted lists: help and version with a further word, "--warning" one letter
    // short, "-Wall" with text attached, and "--messages" followed by one word where the accepted
    // form has two.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help", "s.txt"},
             {"-h", "s.txt"},
             {"--version", "s.txt"},
             {"--warning", "s.txt"},
             {"-Wall", "s.txt"},
             {"--messages", "s.txt"},
             {"--", "s.txt"},
         }) {
        EXPECT_FALSE(parseCommandLine(args).has_value()) << args.front();
    }
}

bool isPrintableAsciiWithLf(const std::string& text) {
    for (const char ch : text) {
        // Bytes from 0x80 up fail whether char is signed or not: signed, they are negative and so
        // below ' '; unsigned, they are above '~'. Tabs and carriage returns fail as well.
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
                                      "-W, --warnings",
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
        std::size_t lineStart = 0;
        // The length leaves out the newline, so a line of exactly 80 characters passes. For
        // "ab\ncd\n" the ends are 2 and 5 and the starts 0 and 3.
        for (std::size_t end = r.output.find('\n'); end != std::string::npos; end = r.output.find('\n', lineStart)) {
            EXPECT_LE(end - lineStart, 80U) << r.output.substr(lineStart, end - lineStart);
            lineStart = end + 1;
        }
    }
    // A run that took the option for a settings file and wrote output here would be caught by
    // this.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CommandLine, VersionNamesProgramAndBuild) {
    TempDir dir;
    struct VersionCase {
        std::string program;
        std::string name;
    };
    // The blank after the name matters: "zem " followed by "1." cannot match the output of
    // zemdump.
    std::vector<VersionCase> cases = {{ZEM_BINARY, "zem "}};
#ifdef ZEM_HAVE_ZEMDUMP
    cases.push_back({ZEMDUMP_BINARY, "zemdump "});
#endif
    for (const VersionCase& c : cases) {
        const RunResult r = runProgram(dir.path(), c.program, {"--version"}, true);
        EXPECT_EQ(r.exitStatus, 0) << c.name;
        EXPECT_EQ(r.errors, "") << c.name;
        // With start position 0, rfind can match only at the beginning, which makes this a prefix
        // test.
        ASSERT_EQ(r.output.rfind(c.name + "1.", 0), 0U) << r.output;
        const std::size_t firstEnd = r.output.find('\n');
        // Without this stop, npos + 1 would wrap to 0 and the whole output would be taken for the
        // build line.
        ASSERT_NE(firstEnd, std::string::npos);
        const std::string buildLine = r.output.substr(firstEnd + 1);
        EXPECT_EQ(buildLine.rfind("built with ", 0), 0U) << buildLine;
        // The first newline must also be the last character. An empty build line would pass here,
        // since npos equals size() - 1 for size 0, but the prefix check above fails on it.
        EXPECT_EQ(buildLine.find('\n'), buildLine.size() - 1) << "one build line: " << buildLine;
    }
}

}  // namespace
}  // namespace zem::test
