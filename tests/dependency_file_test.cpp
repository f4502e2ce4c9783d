// The dependency file's text: escaping of one path, the whole file, and the list of
// opened files it is made from.
#include "driver/dependency_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zem {
namespace {

struct EscapeCase {
    const char* path;
    std::optional<std::string> word;  // nothing: the path cannot be written
};

TEST(DependencyFile, EscapesWhatMakeAndNinjaWouldReadOtherwise) {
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
        {"100%.bmp", "100%.bmp"},
        {"(x)[y]{z}~,=+@!.bmp", "(x)[y]{z}~,=+@!.bmp"},
        {"\x95\x5c"
         "a.bmp",
         "\x95\x5c"
         "a.bmp"},  // a double-byte character with a "\" trail byte
        {"in\\middle", "in\\middle"},
        {"", std::nullopt},
        {"tab\there", std::nullopt},
        {"line\nfeed", std::nullopt},
        {"carriage\rreturn", std::nullopt},
        {"ends\\", std::nullopt},
        {"\\ blank", std::nullopt},
        {"a\\#", std::nullopt},
        {"a\\:b", std::nullopt},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(escapeMakePath(c.path), c.word) << c.path;
    }
}

TEST(DependencyFile, OneRuleForAllTargetsAndAnEmptyRulePerInputAfterTheFirst) {
    const std::vector<std::string> targets = {"out/set.ZEM", "out/set.ZEH"};
    const std::vector<std::string> inputs = {"art/set.txt", "art/hero one.bmp", "art/font.fnt"};
    EXPECT_EQ(formatDependencyFile(targets, inputs),
              "out/set.ZEM out/set.ZEH: art/set.txt \\\n"
              " art/hero\\ one.bmp \\\n"
              " art/font.fnt\n"
              "\n"
              "art/hero\\ one.bmp:\n"
              "\n"
              "art/font.fnt:\n");

    const std::vector<std::string> settingsOnly = {"set.txt"};
    EXPECT_EQ(formatDependencyFile(targets, settingsOnly), "out/set.ZEM out/set.ZEH: set.txt\n");

    const std::vector<std::string> badTarget = {"out/set\n.ZEM"};
    EXPECT_EQ(formatDependencyFile(badTarget, inputs), std::nullopt);
    const std::vector<std::string> badInput = {"set.txt", "hero\t.bmp"};
    EXPECT_EQ(formatDependencyFile(targets, badInput), std::nullopt);
}

TEST(DependencyFile, InputsAreTheSettingsFileThenEveryOpenedFileOnceUnderHostPaths) {
    const std::vector<std::string> opened = {"art\\hero.bmp", "font.fnt", "art/hero.bmp", "work\\set.txt", "font.fnt"};
    EXPECT_EQ(dependencyInputs("work\\set.txt", opened),
              (std::vector<std::string>{"work/set.txt", "art/hero.bmp", "font.fnt"}));
    EXPECT_EQ(dependencyInputs("set.txt", {}), std::vector<std::string>{"set.txt"});
}

}  // namespace
}  // namespace zem
