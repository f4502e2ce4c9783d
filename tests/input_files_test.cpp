// InputFiles, the one opener of what a settings file names: the order in which an
// image path is tried, the path last tried, and the list of every file opened.
#include "driver/input_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace zem {
namespace {

TEST(InputFiles, ImagesAreTriedAsWrittenThenUnderTheSettingsFolder) {
    test::TempDir dir;
    test::writeText(dir / "a.bmp", "a");
    test::writeText(dir / "pal.ZEM", "p");
    const std::string prefix = dir.path().string() + "/";
    InputFiles inputs;
    inputs.setSettingsPrefix(prefix);

    EXPECT_EQ(inputs.imageCandidates("a.bmp"), (std::vector<std::string>{"a.bmp", prefix + "a.bmp"}));
    EXPECT_TRUE(inputs.openImage("a.bmp"));
    EXPECT_EQ(inputs.lastTried(), prefix + "a.bmp");
    EXPECT_TRUE(inputs.openImage(prefix + "a.bmp"));
    EXPECT_EQ(inputs.lastTried(), prefix + "a.bmp");
    EXPECT_FALSE(inputs.openImage("missing.bmp"));
    EXPECT_EQ(inputs.lastTried(), prefix + "missing.bmp");
    // Palette archives are opened as written only.
    EXPECT_FALSE(inputs.openArchive("pal.ZEM"));
    EXPECT_TRUE(inputs.openArchive(prefix + "pal.ZEM"));

    // Every file opened, in order, as it was opened; nothing that failed.
    EXPECT_EQ(inputs.opened(), (std::vector<std::string>{prefix + "a.bmp", prefix + "a.bmp", prefix + "pal.ZEM"}));
}

TEST(InputFiles, EveryPathLookedAtIsListedAlsoThoseThatDidNotOpen) {
    test::TempDir dir;
    test::writeText(dir / "a.bmp", "a");
    const std::string prefix = dir.path().string() + "/";
    InputFiles inputs;
    inputs.setSettingsPrefix(prefix);
    EXPECT_TRUE(inputs.openImage("a.bmp"));
    EXPECT_FALSE(inputs.openImage("missing.bmp"));
    EXPECT_FALSE(inputs.openArchive("pal.ZEM"));
    // Before the image found under the settings folder, the path as written, which
    // would be found first once it is there; the missing image's two; the archive.
    EXPECT_EQ(inputs.looked(),
              (std::vector<std::string>{"a.bmp", prefix + "a.bmp", "missing.bmp", prefix + "missing.bmp", "pal.ZEM"}));
    EXPECT_EQ(inputs.opened(), (std::vector<std::string>{prefix + "a.bmp"}));
}

TEST(InputFiles, WhatIsNoRegularFileIsPassedOverAndNamed) {
    test::TempDir dir;
    const std::string prefix = dir.path().string() + "/";
    std::filesystem::create_directory(dir / "d.bmp");
    std::filesystem::create_directory(dir / "pal.ZEM");
    InputFiles inputs;
    inputs.setSettingsPrefix(prefix);

    // Both candidates are the folder: the first is named.
    const InputFile image = inputs.openImage(prefix + "d.bmp");
    EXPECT_FALSE(image);
    EXPECT_TRUE(image.notRegular);
    EXPECT_EQ(inputs.lastTried(), prefix + "d.bmp");
    // A missing file is no such case.
    const InputFile missing = inputs.openImage("missing.bmp");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.notRegular);
    const InputFile archive = inputs.openArchive(prefix + "pal.ZEM");
    EXPECT_FALSE(archive);
    EXPECT_TRUE(archive.notRegular);
    EXPECT_TRUE(inputs.opened().empty());
}

TEST(InputFiles, PathsBeyondTheLimitAreNotTried) {
    InputFiles inputs;
    inputs.setSettingsPrefix(std::string(200, 'd') + "/");
    const std::string path(100, 'p');
    // As written it fits; with the folder in front it does not.
    EXPECT_EQ(inputs.imageCandidates(path), (std::vector<std::string>{path}));
    EXPECT_TRUE(inputs.imageCandidates(std::string(kMaxImagePath + 1, 'q')).empty());
    EXPECT_FALSE(inputs.openImage(std::string(kMaxImagePath + 1, 'q')));
    EXPECT_TRUE(inputs.opened().empty());
}

}  // namespace
}  // namespace zem
