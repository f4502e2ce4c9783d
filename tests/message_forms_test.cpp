// The message forms through the real binary: every kind of failure in English is ASCII
// and names its file; UTF-8 is the Shift-JIS output decoded, with LF line ends; the
// outputs never change with the form; the option, ZEM_MESSAGES and the locale, in that
// order, choose it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "support/bfnt_fixture.hpp"
#include "support/bmp_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Line feeds, tabs and other control bytes pass, and so does an empty text. The carriage return is
// refused here too, so one call proves both that the English form is ASCII and that its lines end
// in a plain LF.
bool isAsciiText(const std::string& text) {
    for (const char ch : text) {
        // Where char is signed, a byte such as 0x83 is negative and would compare below 0x80. The
        // cast makes it 131, so Shift-JIS and UTF-8 bytes are caught on such platforms too.
        if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\r') {
            return false;
        }
    }
    return true;
}

// Text with every CR LF made LF.
std::string lfOnly(std::string text) {
    // After the erase `at` stands on the LF, so the search goes on from there without skipping a
    // pair. A CR with no LF behind it stays: "a\r\r\nb" becomes "a\r\nb", and a stray CR can still
    // be seen by the caller.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

// One kind of failure: the files it needs, the arguments, and the file an English
// failure line must name.
struct FailureCase {
    const char* what;
    // Runs before zem does, in an empty folder. The UTF-8 test calls it for two folders, so it
    // must depend on nothing but the folder it is given.
    std::function<void(const TempDir&)> prepare;
    std::vector<std::string> args;
    // Searched for in the messages as a plain substring. The cases that succeed leave it empty, as
    // their check ends before the name is used.
    const char* named;
};

// The name is fixed because the cases rely on the names zem derives from it: set.ZEM, set.ZEH and
// ZEM_set.pas.
void writeSettings(const TempDir& dir, const std::string& text) {
    writeText(dir / "set.txt", text);
}

// Converts without an error as it stands, as the tests that expect status 0 show. The failure
// cases change one field of it, so that the refusal can only come from that field.
BmpFixture grayImage() {
    BmpFixture bmp;
    bmp.width = 4;
    bmp.height = 4;
    bmp.colorsUsed = 2;
    bmp.palette = {bgr(0, 0, 0), bgr(200, 200, 200)};
    return bmp;
}

// Shared by the English and the UTF-8 test. A new entry must therefore end with status 1 in the
// English form and have `named` in the failure text of both forms.
std::vector<FailureCase> failureCases() {
    return {
        {"settings file missing", [](const TempDir&) {}, {"missing.txt"}, "missing.txt"},
        {"archive cannot be created",
         [](const TempDir& d) {
             writeSettings(d, "");
             // A folder that already has the archive's name makes the open fail for root as well,
             // which a read-only file would not.
             fs::create_directory(d / "set.ZEM");
         },
         {"set.txt"},
         "set.ZEM"},
        {"not a BMP file",
         [](const TempDir& d) {
             // The settings line is well formed and the file exists, so the run gets as far as
             // looking at the content, which does not start with the "BM" of a BMP file.
             writeSettings(d, "broken.bmp\n");
             writeText(d / "broken.bmp", "this is no picture");
         },
         {"set.txt"},
         "broken.bmp"},
        {"compressed BMP",
         [](const TempDir& d) {
             BmpFixture bmp = grayImage();
             // In a BMP header 1 means run-length coding with 8 bits, so the header alone has to
             // bring the refusal.
             bmp.compression = 1;
             writeBmp(d / "rle.bmp", bmp);
             writeSettings(d, "rle.bmp\n");
         },
         {"set.txt"},
         "rle.bmp"},
        {"unsupported colors",
         [](const TempDir& d) {
             BmpFixture bmp = grayImage();
             bmp.bitCount = 24;
             writeBmp(d / "true.bmp", bmp);
             writeSettings(d, "true.bmp\n");
         },
         {"set.txt"},
         "true.bmp"},
        {"image ends early",
         [](const TempDir& d) {
             BmpFixture bmp = grayImage();
             bmp.truncateTo = 70;
             writeBmp(d / "short.bmp", bmp);
             writeSettings(d, "short.bmp\n");
         },
         {"set.txt"},
         "short.bmp"},
        {"image missing", [](const TempDir& d) { writeSettings(d, "nowhere.bmp\n"); }, {"set.txt"}, "nowhere.bmp"},
        {"not a BFNT+ font",
         [](const TempDir& d) {
             writeSettings(d, "font.fnt\n");
             // Four bytes that part from "BFNT" only in the last letter, with nothing after them.
             writeText(d / "font.fnt", "BFNX");
         },
         {"set.txt"},
         "font.fnt"},
        {"font at 16 bits",
         [](const TempDir& d) {
             // The directive stands before the font line, so the depth is already set when the
             // font is reached. The font itself is the unchanged fixture.
             writeSettings(d, "*BPP 16\nfont.fnt\n");
             writeBytes(d / "font.fnt", buildBfnt(BfntFixture{}));
         },
         {"set.txt"},
         "font.fnt"},
        {"image line names the archive",
         [](const TempDir& d) { writeSettings(d, "set.ZEM\n"); },
         {"set.txt"},
         "set.ZEM"},
        {"one file in two roles",
         [](const TempDir& d) { writeSettings(d, ""); },
         {"-o", "set.txt", "set.txt"},
         "set.txt"},
    };
}

// The option goes in front of the caller's arguments because zem takes its options before the file
// name. The last argument of runProgram keeps standard error apart from standard output, which the
// checks on `output` and `errors` depend on.
RunResult runInForm(const TempDir& dir, const char* form, const std::vector<std::string>& args) {
    std::vector<std::string> all = {std::string("--messages=") + form};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(dir.path(), ZEM_BINARY, all, true);
}

// The two streams are joined before the checks, so the test holds whichever of them carries the
// failure. EXPECT rather than ASSERT lets the remaining cases run after one has failed, and `what`
// tells them apart.
TEST(MessageForms, EnglishFailuresAreAsciiAndNameTheirFile) {
    for (const FailureCase& c : failureCases()) {
        // A new folder for each case: a folder called set.ZEM left by one of them would make the
        // next one fail for the wrong reason.
        TempDir dir;
        c.prepare(dir);
        const RunResult r = runInForm(dir, "en", c.args);
        EXPECT_EQ(r.exitStatus, 1) << c.what;
        const std::string all = r.output + r.errors;
        EXPECT_TRUE(isAsciiText(all)) << c.what << ": " << all;
        EXPECT_NE(all.find(c.named), std::string::npos) << c.what << ": " << all;
        EXPECT_EQ(all.find("Abort"), std::string::npos) << c.what << ": " << all;
    }
}

// The line of `text` that holds `part`, without its line end; empty when none does.
std::string lineWith(const std::string& text, const std::string& part) {
    // Only the first occurrence counts, so a text with several matching lines gives the first of
    // them.
    const std::size_t at = text.find(part);
    if (at == std::string::npos) {
        return {};
    }
    // The line starts after the last LF before `at`, or at 0 when there is none. In "a\nzem:
    // error: x\n" the part "error: " is at 7, the LF before it at 1 and the one after it at 15, so
    // the line is the 13 characters from 2. With no LF after it the count is huge and substr stops
    // at the end of the text.
    const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
}

// The UTF-8 form writes the Japanese texts: what a run writes on standard output is the
// Shift-JIS form's output decoded, with LF line ends, up to a failure; a failure is a
// line of its own on standard error, "<settings file>:<line>: error: <file>: <text>",
// whose text is the Shift-JIS form's failure text decoded. Totals follow no failure.
TEST(MessageForms, Utf8IsTheShiftJisOutputDecoded) {
    // A plain letter has a mapping in the code page, so an empty result here means that the
    // converter itself is missing and the comparison cannot be made.
    if (!shiftJisToUtf8("a")) {
        GTEST_SKIP() << "the C library has no CP932 converter";
    }
    // A list of this test's own, so that the successful runs added below stay out of the English
    // test, which wants status 1 from each case.
    std::vector<FailureCase> cases = failureCases();
    // Runs that succeed with notes and progress in Japanese.
    cases.push_back({"progress and notes",
                     [](const TempDir& d) {
                         writeBmp(d / "img.bmp", grayImage());
                         writeSettings(d, "*Div 3\n%4\nimg.bmp\n:END\n");
                     },
                     {"-W", "set.txt"},
                     ""});
    cases.push_back({"echo and detail lines",
                     [](const TempDir& d) {
                         writeBmp(d / "img.bmp", grayImage());
                         writeSettings(d, "%2\nimg.bmp\n");
                     },
                     {"-v", "set.txt"},
                     ""});
    for (const FailureCase& c : cases) {
        // A run leaves its outputs behind, so the second form gets a folder of its own. The
        // messages can still be compared because the arguments are relative and no temporary path
        // enters them.
        TempDir sjisDir;
        TempDir utf8Dir;
        c.prepare(sjisDir);
        c.prepare(utf8Dir);
        const RunResult sjis = runInForm(sjisDir, "sjis", c.args);
        const RunResult utf8 = runInForm(utf8Dir, "utf8", c.args);
        // The branch below looks at the Shift-JIS status alone, which speaks for both runs only if
        // the two agree.
        EXPECT_EQ(sjis.exitStatus, utf8.exitStatus) << c.what;
        // Taking out the CRs before decoding cannot split a character: the second byte of a
        // Shift-JIS pair is 0x40 or above, so it is neither a CR nor an LF.
        const std::optional<std::string> decoded = shiftJisToUtf8(lfOnly(sjis.output));
        // The optional is dereferenced further down, which needs a value. ASSERT leaves the whole
        // test here, not just this case.
        ASSERT_TRUE(decoded.has_value()) << c.what;
        EXPECT_EQ(utf8.output.find('\r'), std::string::npos) << c.what;
        EXPECT_EQ(utf8.errors.find('\r'), std::string::npos) << c.what;
        if (sjis.exitStatus == 0) {
            EXPECT_EQ(*decoded, utf8.output) << c.what;
            // This compares an optional with a string. Without a value the two are unequal, so a
            // text that cannot be decoded shows as a failed expectation.
            EXPECT_EQ(shiftJisToUtf8(lfOnly(sjis.errors)), utf8.errors) << c.what;
            continue;
        }
        // The failure's own line names the file, with the Japanese text.
        const std::string failure = lineWith(utf8.errors, "error: ");
        ASSERT_FALSE(failure.empty()) << c.what << ": " << utf8.errors;
        EXPECT_NE(failure.find(c.named), std::string::npos) << c.what << ": " << failure;
        std::size_t start = 0;
        // After a failure the two outputs cannot be compared whole: the Shift-JIS one also holds
        // the failure text, which the UTF-8 form puts on standard error. So each finished line of
        // the UTF-8 output is looked up in the decoded text. For "a\nb\n" the ends are 1 and 3,
        // the lines "a" and "b", and the search from 4 ends the loop.
        for (std::size_t end = utf8.output.find('\n'); end != std::string::npos;
             end = utf8.output.find('\n', start)) {
            const std::string line = utf8.output.substr(start, end - start);
            EXPECT_NE(decoded->find(line), std::string::npos) << c.what << ": " << line;
            start = end + 1;
        }
        EXPECT_EQ(utf8.output.find("Total"), std::string::npos) << c.what << ": " << utf8.output;
    }
}

struct HostFailureCase {
    const char* what;
    std::function<void(const TempDir&)> prepare;
    std::vector<std::string> args;
    std::string englishErrors;  // standard error in English: the failure with the reason after it
    std::string errors;         // standard error in Shift-JIS: the reason alone
};

// A failure of the host carries the host's reason: after the failure in English and
// UTF-8 ("zem: error: <file>: <text>: <reason>", on standard error), on standard error
// after the Shift-JIS line, which stays as it was. The first failure is reported even
// when the error file fails after it.
TEST(MessageForms, HostFailuresCarryTheHostsReason) {
    // /dev/full is a Linux device on which every write fails for lack of space. Where it cannot be
    // written to, the two full-disk cases are left out and the others still run.
    const bool haveFull = ::access("/dev/full", W_OK) == 0;
    // Some of the cases below hold this by reference, so it has to be declared before `cases` and
    // outlive it.
    const auto emptySettings = [](const TempDir& d) { writeSettings(d, ""); };
    std::vector<HostFailureCase> cases = {
        {"archive is a folder",
         [&](const TempDir& d) {
             emptySettings(d);
             // Opening a folder for writing fails at once, and "Is a directory" is the C library's
             // text for that error.
             std::filesystem::create_directory(d / "set.ZEM");
         },
         {"set.txt"},
         "zem: error: set.ZEM: cannot create the archive: Is a directory\n",
         "zem: 'set.ZEM': Is a directory\n"},
        {"header is a folder",
         [&](const TempDir& d) {
             emptySettings(d);
             // The archive's name is free in this case, so the error must be reported for the
             // symbol file and not for the archive.
             std::filesystem::create_directory(d / "set.ZEH");
         },
         {"set.txt"},
         "zem: error: set.ZEH: cannot create the symbol file: Is a directory\n",
         "zem: 'set.ZEH': Is a directory\n"},
        {"archive in a folder that is not there",
         emptySettings,
         {"--depfile", "no/such/folder/set.d", "set.txt"},
         "zem: error: no/such/folder/set.d: cannot write the file: No such file or directory\n",
         "zem: 'no/such/folder/set.d': No such file or directory\n"},
    };
    if (haveFull) {
        cases.push_back({"archive on a full disk",
                         [&](const TempDir& d) {
                             emptySettings(d);
                             // Opening the link succeeds and the write behind it fails. That is
                             // why the English text expected is "cannot write the file" and not
                             // "cannot create the archive" as for the folder.
                             std::filesystem::create_symlink("/dev/full", d / "set.ZEM");
                         },
                         {"set.txt"},
                         "zem: error: set.ZEM: cannot write the file: No space left on device\n",
                         "zem: 'set.ZEM': No space left on device\n"});
        // Both files must fail in one run, and the archive's line has to come first on standard
        // error. 1 and 7 are the device numbers of /dev/full on Linux.
        cases.push_back({"archive and error file on a full disk",
                         [&](const TempDir& d) {
                             emptySettings(d);
                             std::filesystem::create_symlink("/dev/full", d / "set.ZEM");
                             // A second full device: a node of its own, not the same file.
                             if (::mknod((d / "log.txt").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
                                 std::filesystem::create_symlink("/dev/full", d / "log.txt");
                             }
                         },
                         {"-o", "log.txt", "set.txt"},
                         "zem: error: set.ZEM: cannot write the file: No space left on device\n"
                         "zem: error: log.txt: cannot write the file: No space left on device\n",
                         "zem: 'set.ZEM': No space left on device\nzem: 'log.txt': No space left on device\n"});
    }
    for (const HostFailureCase& c : cases) {
        // The case is recognised by its label, so this string and the `what` above must be changed
        // together.
        if (std::string(c.what) == "archive and error file on a full disk" && ::geteuid() != 0) {
            continue;  // only root can make the second device node
        }
        TempDir englishDir;
        TempDir sjisDir;
        c.prepare(englishDir);
        c.prepare(sjisDir);
        const RunResult english = runInForm(englishDir, "en", c.args);
        EXPECT_EQ(english.exitStatus, 1) << c.what;
        // An exact comparison: the failure with its reason is all that standard error may hold.
        EXPECT_EQ(english.errors, c.englishErrors) << c.what;
        EXPECT_EQ(english.output, "") << c.what;
        const RunResult sjis = runInForm(sjisDir, "sjis", c.args);
        EXPECT_EQ(sjis.exitStatus, 1) << c.what;
        // The reasons in the table begin with "No such", "No space" or "Is a". Looking for these
        // beginnings shows that none was added to the Shift-JIS line on standard output.
        EXPECT_EQ(sjis.output.find(": No "), std::string::npos) << c.what << ": " << sjis.output;
        EXPECT_EQ(sjis.output.find(": Is a"), std::string::npos) << c.what << ": " << sjis.output;
        EXPECT_EQ(lfOnly(sjis.errors), c.errors) << c.what;
    }
}

TEST(MessageForms, OutputsNeverChangeWithTheForm) {
    // One entry for each form, in the order of the loop: 0 is sjis, 1 is utf8 and 2 is en. Each
    // holds the archive, the symbol file and the Pascal file.
    std::vector<std::vector<Bytes>> outputs;
    for (const char* form : {"sjis", "utf8", "en"}) {
        TempDir dir;
        writeBmp(dir / "img.bmp", grayImage());
        writeSettings(dir, "*Assign 16 [1,2,3] DARK\n%2\nimg.bmp\n:END\n");
        // The empty string stands for a run without an option. Both runs are needed: the first
        // writes set.ZEH, the one with -p writes ZEM_set.pas, and the three files are read
        // together afterwards.
        for (const char* unit : {"", "-p"}) {
            std::vector<std::string> args = {"set.txt"};
            if (*unit != '\0') {
                args.insert(args.begin(), unit);
            }
            // Stopping here keeps the comparisons below from indexing entries that were not added.
            ASSERT_EQ(runInForm(dir, form, args).exitStatus, 0) << form;
        }
        outputs.push_back({readBytes(dir / "set.ZEM"), readBytes(dir / "set.ZEH"), readBytes(dir / "ZEM_set.pas")});
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0], outputs[2]);
}

// One run's environment (null: the variable is not set) and --messages option, and the
// form its messages come in.
struct FormChoice {
    // Null and "" are different cases. An empty string does set the variable, to nothing, and the
    // table expects it to be passed over in favour of the next one.
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* zemMessages;
    // Only the value, such as "utf8"; the loop puts "--messages=" before it. Null means that the
    // option is not given.
    const char* option;
    MessageForm form;
};

// The run of `args` in `dir` with no variable set but those named ("NAME=value").
RunResult runWithOnly(const TempDir& dir, const std::vector<std::string>& variables,
                      const std::vector<std::string>& args) {
    // With -i, env starts from an empty environment, so the locale of whoever runs the tests has
    // no influence. The assignments must stand before the program, as env hands everything after
    // it to the program.
    std::vector<std::string> all = {"-i"};
    all.insert(all.end(), variables.begin(), variables.end());
    all.push_back(ZEM_BINARY);
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(dir.path(), "/usr/bin/env", all, true);
}

// The failure line of a broken image as each form writes it.
std::string brokenImageLine(MessageForm form) {
    // The Shift-JIS form has a line without a prefix, ended by CR LF. The other two share one
    // shape and differ only in the text, and their line number is 1 because the broken image is
    // the first line of the settings file.
    if (form == MessageForm::ShiftJis) {
        return crlf(failureLine(form, msg::BmpInvalid, "broken.bmp"));
    }
    return "set.txt:1: error: broken.bmp: " + formatMessage(form, msg::ContentIsNoImage, "broken.bmp") + "\n";
}

TEST(MessageForms, OptionThenEnvironmentVariableThenLocaleChooseTheForm) {
    constexpr MessageForm kSjis = MessageForm::ShiftJis;
    constexpr MessageForm kUtf8 = MessageForm::Utf8;
    constexpr MessageForm kEn = MessageForm::English;
    // The first five members have one type, so a value in the wrong column still compiles. The
    // rows fix these rules: the language part must be ja to get Japanese at all, so en_US.SJIS
    // gives English; the code set then chooses between Shift-JIS and UTF-8, and ja_JP.eucJP gives
    // UTF-8. Case, '-' and '_' in the code set do not count, nor does what follows '@'.
    const std::vector<FormChoice> choices = {
        // LC_ALL, LC_MESSAGES, LANG, ZEM_MESSAGES, --messages
        {nullptr, nullptr, nullptr, nullptr, nullptr, kEn},
        {nullptr, nullptr, "C", nullptr, nullptr, kEn},
        {nullptr, nullptr, "POSIX", nullptr, nullptr, kEn},
        {nullptr, nullptr, "C.UTF-8", nullptr, nullptr, kEn},
        {nullptr, nullptr, "en_US.UTF-8", nullptr, nullptr, kEn},
        {nullptr, nullptr, "ja_JP.UTF-8", nullptr, nullptr, kUtf8},
        {nullptr, nullptr, "ja_JP.eucJP", nullptr, nullptr, kUtf8},
        {nullptr, nullptr, "ja_JP", nullptr, nullptr, kUtf8},
        {nullptr, nullptr, "ja", nullptr, nullptr, kUtf8},
        {nullptr, nullptr, "ja_JP.SJIS", nullptr, nullptr, kSjis},
        {nullptr, nullptr, "ja_JP.sjis", nullptr, nullptr, kSjis},
        {nullptr, nullptr, "ja_JP.Shift_JIS", nullptr, nullptr, kSjis},
        {nullptr, nullptr, "ja_JP.shift-jis@euro", nullptr, nullptr, kSjis},
        {nullptr, nullptr, "ja_JP.ShiftJIS", nullptr, nullptr, kSjis},
        {nullptr, nullptr, "ja_JP.CP932", nullptr, nullptr, kSjis},
        {nullptr, nullptr, "ja.cp932", nullptr, nullptr, kSjis},
        {nullptr, nullptr, "en_US.SJIS", nullptr, nullptr, kEn},
        // The first of LC_ALL, LC_MESSAGES, LANG that is set and not empty decides.
        {"ja_JP.SJIS", "C", "ja_JP.UTF-8", nullptr, nullptr, kSjis},
        {"C.UTF-8", "ja_JP.SJIS", "ja_JP.SJIS", nullptr, nullptr, kEn},
        {nullptr, "ja_JP.UTF-8", "C", nullptr, nullptr, kUtf8},
        {nullptr, "POSIX", "ja_JP.SJIS", nullptr, nullptr, kEn},
        {"", "", "ja_JP.SJIS", nullptr, nullptr, kSjis},
        {"", "ja_JP.UTF-8", "C", nullptr, nullptr, kUtf8},
        {"", "", "", nullptr, nullptr, kEn},
        // ZEM_MESSAGES over the locale, the option over both.
        {nullptr, nullptr, "C.UTF-8", "sjis", nullptr, kSjis},
        {"ja_JP.SJIS", nullptr, nullptr, "en", nullptr, kEn},
        {nullptr, nullptr, "ja_JP.SJIS", "utf8", nullptr, kUtf8},
        {nullptr, nullptr, nullptr, "en", "sjis", kSjis},
        {"ja_JP.SJIS", nullptr, nullptr, "sjis", "en", kEn},
        {nullptr, nullptr, "C.UTF-8", nullptr, "utf8", kUtf8},
        {"ja_JP.UTF-8", nullptr, nullptr, nullptr, "sjis", kSjis},
    };
    TempDir dir;
    writeSettings(dir, "broken.bmp\n");
    writeText(dir / "broken.bmp", "no");
    for (const FormChoice& c : choices) {
        std::vector<std::string> variables;
        const std::pair<const char*, const char*> named[] = {
            {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}, {"ZEM_MESSAGES", c.zemMessages}};
        std::string trace;
        for (const auto& [name, value] : named) {
            // Tests for null, not for emptiness: "" must become "LC_ALL=", which sets the variable
            // to an empty value.
            if (value != nullptr) {
                variables.push_back(std::string(name) + "=" + value);
                trace += variables.back() + " ";
            }
        }
        std::vector<std::string> args = {"set.txt"};
        if (c.option != nullptr) {
            args.insert(args.begin(), std::string("--messages=") + c.option);
            trace += args.front();
        }
        // Adds the variables and the option of this round to each failure reported below. For the
        // first row, which sets nothing, it is empty.
        SCOPED_TRACE(trace);
        const RunResult r = runWithOnly(dir, variables, args);
        EXPECT_EQ(r.exitStatus, 1);
        // Joined because the forms do not write their failures to the same stream.
        const std::string read = r.output + r.errors;
        // All three lines are looked for each time. When UTF-8 is expected the answers must be no,
        // yes, no, so a message written in two forms fails as well.
        for (const MessageForm form : {kSjis, kUtf8, kEn}) {
            EXPECT_EQ(read.find(brokenImageLine(form)) != std::string::npos, form == c.form)
                << static_cast<int>(form) << ": " << read;
        }
    }
}

TEST(MessageForms, AnUnknownFormOrCommandLineIsSaidInTheLocalesForm) {
    TempDir dir;
    writeSettings(dir, "");
    const char* const japanese = "LANG=ja_JP.SJIS";
    // The variable holds no known form, so the next source decides: LANG asks for Shift-JIS. The
    // text itself is ASCII, and the form shows in the CR LF, the lack of a prefix and the use of
    // standard output.
    const RunResult variable = runWithOnly(dir, {japanese, "ZEM_MESSAGES=klingon"}, {"set.txt"});
    EXPECT_EQ(variable.exitStatus, 1);
    // rfind from position 0 can only match at the start, so this asks whether the output begins
    // with the line.
    EXPECT_EQ(variable.output.rfind("unknown message form 'klingon': use sjis, utf8 or en\r\n", 0), 0U)
        << variable.output;
    // A wrong option falls back to the locale and passes over ZEM_MESSAGES: sjis is set there, but
    // with no locale the line comes in English. Form names must match exactly, so "utf-8" is
    // refused where "utf8" is not.
    const RunResult option = runWithOnly(dir, {"ZEM_MESSAGES=sjis"}, {"--messages=utf-8", "set.txt"});
    EXPECT_EQ(option.exitStatus, 1);
    EXPECT_EQ(option.errors, "zem: error: unknown message form 'utf-8': use sjis, utf8 or en\n");
    EXPECT_FALSE(fs::exists(dir / "set.ZEM"));

    const std::string usage = formatMessage(MessageForm::English, msg::UsageLine);
    const RunResult plain = runWithOnly(dir, {"LANG=C.UTF-8"}, {"--no-such-option", "set.txt"});
    EXPECT_EQ(plain.exitStatus, 1);
    // The LF in front makes sure that the usage text begins a line of its own and that something
    // was said before it.
    EXPECT_NE(plain.output.find("\n" + usage), std::string::npos) << plain.output;
    EXPECT_EQ(plain.output.find('\r'), std::string::npos) << plain.output;
    const RunResult shiftJis = runWithOnly(dir, {japanese}, {"--no-such-option", "set.txt"});
    EXPECT_NE(shiftJis.output.find(crlf(formatMessage(MessageForm::ShiftJis, msg::UsageLine))), std::string::npos)
        << shiftJis.output;
}

}  // namespace
}  // namespace zem::test
