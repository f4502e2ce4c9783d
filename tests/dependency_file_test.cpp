// The dependency file's text: escaping of one path, the paths that cannot be written,
// the whole file, and the list of opened files it is made from.
#include "driver/dependency_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "support/test_support.hpp"

namespace zem {
namespace {

using Formatted = std::variant<std::string, UnwritablePath>;

// The word a path is written as, or "refused <c>" for the character that stops it.
std::string shown(const Formatted& formatted) {
    // get_if gives null when the variant holds the written text, so a refusal is turned into words
    // here and the text is returned unchanged below. One string comparison can then cover both
    // outcomes.
    if (const auto* refused = std::get_if<UnwritablePath>(&formatted)) {
        return "refused " + describeCharacter(refused->character) + " in " + refused->path;
    }
    return std::get<std::string>(formatted);
}

// One path and its expected outcome. Refusals share the table with written words because shown()
// turns both into text.
struct EscapeCase {
    std::string path;
    std::string word;  // the word, or what shown() gives for a refusal
};

// Several characters are judged by their place. A "~" is refused only in front, a ":" is escaped
// inside a path but refused at its end, and a closing ")" is refused in "lib(member)" yet kept in
// "(lead)" and "lib(member).bmp". A backslash stays as it is, unless it ends the path or stands
// before a blank, "#", ":" or "$", where it would run into the escape. With two bad characters, as
// in "first%then;", the first is named.
TEST(DependencyFile, EscapesWhatMakeAndNinjaWouldReadOtherwiseAndRefusesTheRest) {
    // The double-byte row splits its literals after \x5c because a hex escape takes in every hex
    // digit that follows, and the "a" of "a.bmp" is one.
    const std::vector<EscapeCase> cases = {
        {"art/hero.bmp", "art/hero.bmp"},
        {"my hero.bmp", "my\\ hero.bmp"},
        {"two  blanks", "two\\ \\ blanks"},
        {" lead", "\\ lead"},
        {"trail ", "trail\\ "},
        {"price$1.bmp", "price$$1.bmp"},
        {"$$", "$$$$"},
        {"no#1.bmp", "no\\#1.bmp"},
        {"C:font.fnt", "C\\:font.fnt"},
        {"a b$c#d:e", "a\\ b$$c\\#d\\:e"},
        {"(x)]{z}~,+@!-.bmp", "(x)]{z}~,+@!-.bmp"},
        {"(lead)", "(lead)"},
        {"lib(member).bmp", "lib(member).bmp"},
        {"a~b", "a~b"},
        {"\x95\x5c"
         "a.bmp",
         "\x95\x5c"
         "a.bmp"},  // a double-byte character with a "\" trail byte
        {"in\\middle", "in\\middle"},
        {"two\\\\backslashes", "two\\\\backslashes"},
        {"\xe4\xb8\x80.bmp", "\xe4\xb8\x80.bmp"},
        // Read as something else by make, by Ninja or by both, in every form.
        {"100%.bmp", "refused '%' in 100%.bmp"},
        {"a=b.bmp", "refused '=' in a=b.bmp"},
        {"a;b.bmp", "refused ';' in a;b.bmp"},
        {"a|b.bmp", "refused '|' in a|b.bmp"},
        {"a*b.bmp", "refused '*' in a*b.bmp"},
        {"a?b.bmp", "refused '?' in a?b.bmp"},
        {"a[1].bmp", "refused '[' in a[1].bmp"},
        {"hero's.bmp", "refused ''' in hero's.bmp"},
        {"\"q\".bmp", "refused '\"' in \"q\".bmp"},
        {"a&b.bmp", "refused '&' in a&b.bmp"},
        {"a^b.bmp", "refused '^' in a^b.bmp"},
        {"a<b.bmp", "refused '<' in a<b.bmp"},
        {"a>b.bmp", "refused '>' in a>b.bmp"},
        {"a`b.bmp", "refused '`' in a`b.bmp"},
        {"tab\there", "refused 0x09 in tab\there"},
        {"line\nfeed", "refused 0x0A in line\nfeed"},
        {"carriage\rreturn", "refused 0x0D in carriage\rreturn"},
        {"bell\x07", "refused 0x07 in bell\x07"},
        {"del\x7f", "refused 0x7F in del\x7f"},
        {"~/hero.bmp", "refused '~' in ~/hero.bmp"},
        {"drive:", "refused ':' in drive:"},
        {"lib(member)", "refused ')' in lib(member)"},
        {"ends\\", "refused '\\' in ends\\"},
        {"\\ blank", "refused '\\' in \\ blank"},
        {"a\\#", "refused '\\' in a\\#"},
        {"a\\:b", "refused '\\' in a\\:b"},
        {"a\\$b", "refused '\\' in a\\$b"},
        {"first%then;", "refused '%' in first%then;"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(shown(escapeMakePath(c.path)), c.word) << c.path;
    }
}

// The empty rules let make carry on when an input has been deleted, instead of stopping because
// nothing can make it. The first input, the settings file, gets no such rule. Escaping applies in
// both places a path is written, as "hero one.bmp" shows.
TEST(DependencyFile, OneRuleForAllTargetsAndAnEmptyRulePerInputAfterTheFirst) {
    const std::vector<std::string> targets = {"out/set.ZEM", "out/set.ZEH"};
    const std::vector<std::string> inputs = {"art/set.txt", "art/hero one.bmp", "art/font.fnt"};
    EXPECT_EQ(shown(formatDependencyFile(targets, inputs)),
              "out/set.ZEM out/set.ZEH: art/set.txt \\\n"
              " art/hero\\ one.bmp \\\n"
              " art/font.fnt\n"
              "\n"
              "art/hero\\ one.bmp:\n"
              "\n"
              "art/font.fnt:\n");

    // With a single input there is neither a continuation line nor an empty rule.
    const std::vector<std::string> settingsOnly = {"set.txt"};
    EXPECT_EQ(shown(formatDependencyFile(targets, settingsOnly)), "out/set.ZEM out/set.ZEH: set.txt\n");
}

TEST(DependencyFile, TheFirstPathThatCannotBeWrittenIsNamedTargetsFirst) {
    const std::vector<std::string> targets = {"out/100%.ZEM", "out/100%.ZEH"};
    // Two inputs are bad as well, so the first check shows that targets are examined before
    // inputs, and the second, with good targets, that inputs are examined in their order.
    const std::vector<std::string> inputs = {"set.txt", "hero\t.bmp", "a;b.bmp"};
    EXPECT_EQ(shown(formatDependencyFile(targets, inputs)), "refused '%' in out/100%.ZEM");
    const std::vector<std::string> goodTargets = {"out/set.ZEM", "out/set.ZEH"};
    EXPECT_EQ(shown(formatDependencyFile(goodTargets, inputs)), "refused 0x09 in hero\t.bmp");
}

TEST(DependencyFile, InputsAreTheSettingsFileThenEveryOpenedFileOnceUnderHostPaths) {
    // Backslashes become "/" before duplicates are dropped, so art\hero.bmp and art/hero.bmp count
    // as one file, and work\set.txt opened again adds nothing. The order of first opening is kept.
    const std::vector<std::string> opened = {"art\\hero.bmp", "font.fnt", "art/hero.bmp", "work\\set.txt", "font.fnt"};
    EXPECT_EQ(dependencyInputs("work\\set.txt", opened, {}),
              (std::vector<std::string>{"work/set.txt", "art/hero.bmp", "font.fnt"}));
    // The settings file is listed even when no file was opened.
    EXPECT_EQ(dependencyInputs("set.txt", {}, {}), std::vector<std::string>{"set.txt"});
}

TEST(DependencyFile, TheRunsOwnFilesAreNeverItsInputs) {
    const test::TempDir dir;
    const std::string base = dir.path().string() + "/";
    for (const char* name : {"s.txt", "s.ZEM", "s.ZEH", "s.d", "log.txt", "hero.bmp"}) {
        test::writeText(dir / name, name);
    }
    // Names the files the run reads and writes by role. The list made here is what lets
    // dependencyInputs tell the run's own outputs from ordinary inputs.
    const std::vector<RoleFile> roles =
        identifyRunFiles(base + "s.txt", base + "log.txt", OutputPaths{base + "s.ZEM", base + "s.ZEH"}, base + "s.d");
    // A *Palette statement reading back the archive under another spelling, the
    // settings file opened again as an image, and files the run writes.
    const std::vector<std::string> opened = {base + "./s.ZEM", base + "hero.bmp", base + "s.ZEM",  base + "s.ZEH",
                                             base + "s.d",     base + "log.txt",  base + "./s.txt"};
    // The archive is left out under both spellings, although "./s.ZEM" equals none of the path
    // texts given above; an output listed as its own input would be a circular dependency. The
    // settings file is an input, so its second spelling stays, since duplicates are dropped by
    // path text and "./s.txt" differs from "s.txt".
    EXPECT_EQ(dependencyInputs(base + "s.txt", opened, roles),
              (std::vector<std::string>{base + "s.txt", base + "hero.bmp", base + "./s.txt"}));
}

}  // namespace
}  // namespace zem
