/*
 * Checks the halftone palette at each stage of its use: the built-in table against independently
 * rebuilt colors, its installation into a ColorRegistry, whole runs that store it in an archive,
 * and the import that reads such an archive back. The helpers build the expected palette bytes
 * that the run and import tests share. Most registry checks rest on two facts: a started registry
 * counts 21 colors, and registering a color it already holds returns the existing index without
 * raising the count.
 */
#include "palette/halftone_palette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "archive/palette_import.hpp"
#include "messages/sjis_messages.hpp"
#include "palette/color_registry.hpp"
#include "palette/halftone_install.hpp"
#include "support/archive_check.hpp"
#include "support/halftone_colors.hpp"
#include "support/statement_harness.hpp"
#include "support/test_support.hpp"

using namespace zem;
using namespace zem::test;

namespace {

// Value of an entry's fourth byte when a fill owns it. The import leaves such entries out, so
// their indices stay free.
constexpr int kFillFlag = 0xFF;

// A registry as a run has it when its first statement runs.
ColorRegistry startedRegistry() {
    ColorRegistry registry;
    registry.buildPaletteImage();
    registry.blankReservedColors();
    return registry;
}

// Reads the image as buildPaletteImage leaves it, without the blanking that startedRegistry adds.
// The result copies the three components, so it outlives the local registry.
Rgb initialColorOf(int index) {
    ColorRegistry fresh;
    fresh.buildPaletteImage();
    const PaletteEntry& e = fresh.paletteImage()[static_cast<std::size_t>(index)];
    return Rgb{e.red, e.green, e.blue};
}

// Leaves 10..245, the 236 indices an install or import can newly occupy: 21 + 236 = 257 colors
// after a full install.
bool isInitialIndex(int i) {
    return i <= 9 || i >= 246;
}

// The palette a run that began with *Halftone stores: the halftone colors, black at the
// reserved indices, entry 245 (held by slot 256) flagged as a fill color.
std::vector<std::uint8_t> halftoneRunPalette() {
    std::vector<std::uint8_t> out;
    const auto& colors = expectedHalftoneColors();
    for (int i = 0; i < 256; ++i) {
        const Rgb c = isReservedPaletteIndex(i) ? Rgb{} : colors[static_cast<std::size_t>(i)];
        // Four bytes per entry, blue first and the flag last, so entry 245 occupies bytes
        // 980..983.
        out.insert(out.end(), {c.blue, c.green, c.red, static_cast<std::uint8_t>(i == 245 ? kFillFlag : 0)});
    }
    return out;
}

// Overwrites all four bytes, so the default flag also clears a fill flag set earlier. The vector
// must already reach index * 4 + 3; nothing is appended.
void setEntry(std::vector<std::uint8_t>& palette, int index, Rgb c, std::uint8_t flag = 0) {
    const auto at = static_cast<std::size_t>(index) * 4;
    palette[at] = c.blue;
    palette[at + 1] = c.green;
    palette[at + 2] = c.red;
    palette[at + 3] = flag;
}

// Opens the file through the run's own inputs and hands it on even when opening failed, because
// reporting that is the import's job. The harness collects messages, so a test wanting only this
// import's text needs a fresh one.
std::string importMessages(StatementHarness& h, const std::filesystem::path& file, PaletteImport expectResult) {
    InputFile archive = h.run.inputs.openArchive(file.string());
    EXPECT_EQ(importPalette(h.run.registry, h.run.messages, archive, file.string()), expectResult) << file;
    return h.messages;
}

}  // namespace

// The colors the tests expect are rebuilt from their description; check that
// transcription against the properties the palette is known to have.
TEST(HalftoneColors, DescriptionHasTheStatedProperties) {
    const auto& colors = expectedHalftoneColors();
    // A repeated color would be matched to its earlier index when registered, and the install
    // would then fail, so all 256 must differ.
    std::set<std::tuple<int, int, int>> distinct;
    for (const Rgb& c : colors) {
        distinct.insert({c.red, c.green, c.blue});
    }
    EXPECT_EQ(distinct.size(), 256U);

    int cubeColors = 0;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Six levels per component, 0 to 255 in steps of 51, give 216 combinations; the
                // four listed below are absent, which leaves 212.
                cubeColors += distinct.count({51 * r, 51 * g, 51 * b}) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(cubeColors, 212);
    for (const auto& missing :
         {std::tuple{0, 51, 255}, std::tuple{0, 255, 51}, std::tuple{51, 0, 255}, std::tuple{51, 255, 0}}) {
        EXPECT_EQ(distinct.count(missing), 0U);
    }
    for (int i = 0; i < 256; ++i) {
        if (isInitialIndex(i)) {
            EXPECT_EQ(colors[static_cast<std::size_t>(i)], initialColorOf(i)) << i;
        }
    }
    // The quoted digits are the cube levels of red, green and blue: 4 * 51 = 204, 0 * 51 = 0, 5 *
    // 51 = 255.
    EXPECT_EQ(colors[128], (Rgb{204, 0, 255}));    // "405"
    EXPECT_EQ(colors[232], (Rgb{102, 255, 255}));  // "255"
}

// The built-in table against the colors rebuilt independently in the test.
TEST(HalftoneTable, EqualsTheDescribedColors) {
    const auto expected = expectedHalftoneTable();
    // This form of std::mismatch takes its length from the first range, so expected must be at
    // least as long as halftonePalette. A difference at byte 514 is reported as entry 514 / 4 =
    // 128.
    const auto differs = std::mismatch(halftonePalette.begin(), halftonePalette.end(), expected.begin());
    EXPECT_TRUE(differs.first == halftonePalette.end())
        << "first difference in entry " << (differs.first - halftonePalette.begin()) / 4;
}

TEST(HalftoneInstall, FirstInstallTakesEveryIndex) {
    ColorRegistry registry = startedRegistry();
    EXPECT_TRUE(installPaletteTable(registry, expectedHalftoneTable()));
    EXPECT_EQ(registry.count(), 257);
    // startedRegistry built the image before the install, so it is built again before the new
    // colors are read from it.
    registry.buildPaletteImage();
    const auto& colors = expectedHalftoneColors();
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = registry.paletteImage()[static_cast<std::size_t>(i)];
        const Rgb want = isReservedPaletteIndex(i) ? Rgb{} : colors[static_cast<std::size_t>(i)];
        EXPECT_EQ((Rgb{e.red, e.green, e.blue}), want) << i;
        EXPECT_EQ(e.flag, i == 245 ? kFillFlag : 0) << i;
    }
}

// Every color now sits at the index the table wants, so a repeated install succeeds by matching
// alone and the count stays at 257.
TEST(HalftoneInstall, SecondInstallMatchesEverything) {
    ColorRegistry registry = startedRegistry();
    ASSERT_TRUE(installPaletteTable(registry, expectedHalftoneTable()));
    EXPECT_TRUE(installPaletteTable(registry, expectedHalftoneTable()));
    EXPECT_EQ(registry.count(), 257);
}

TEST(HalftoneInstall, FailsAtTheFirstIndexAnEarlierColorTook) {
    ColorRegistry registry = startedRegistry();
    // Takes index 10, the first free one, which the table needs for (4,4,4). The count goes from
    // 21 to 22, and the failing entry itself makes it 23.
    ASSERT_EQ(registry.registerColor(1, 2, 3, 0), 10);
    EXPECT_FALSE(installPaletteTable(registry, expectedHalftoneTable()));
    // Entries 0..7 matched, (4,4,4) got 11 instead of 10, nothing after it was registered.
    EXPECT_EQ(registry.count(), 23);
    EXPECT_EQ(registry.registerColor(4, 4, 4, 0), 11);
    EXPECT_EQ(registry.count(), 23);
}

// The next three run the built-in table through whole runs.
TEST(HalftoneRun, HalftoneFirstGivesTheHalftonePalette) {
    for (const std::string settings : {"*Halftone\n", "*halftone\n*H\n"}) {
        TempDir dir;
        writeText(dir / "set.txt", settings);
        const RunResult r = runZemBinary(dir.path(), {"set.txt"});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.output, "") << settings;
        EXPECT_EQ(readBytes(dir / "set.ZEM"), archiveHead(0, halftoneRunPalette())) << settings;
        EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM")) << settings;
    }
}

// A failed install only warns: the exit status stays 0 and the archive is still written.
TEST(HalftoneRun, HalftoneAfterANewColorWarns) {
    TempDir dir;
    writeText(dir / "set.txt", "*Assign [1,2,3]\n*Halftone\n");
    const RunResult r = runZemBinary(dir.path(), {"set.txt"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, crlf(sjisText(msg::HalftoneInstallFailed)));
    EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM"));
}

TEST(PaletteImport, HalftoneRunArchiveTakesOverItsOwnedEntries) {
    TempDir dir;
    writeBytes(dir / "old.ZEM", archiveHead(0, halftoneRunPalette()));
    StatementHarness h;
    EXPECT_EQ(importMessages(h, dir / "old.ZEM", PaletteImport::TakenOver), "");
    EXPECT_EQ(h.run.registry.count(), 256);  // 10..244; 245 carries the fill flag
    const auto& colors = expectedHalftoneColors();
    for (int i = 10; i <= 244; ++i) {
        const Rgb c = colors[static_cast<std::size_t>(i)];
        // Registering serves as a lookup here: getting i back shows the color kept its index, and
        // the unchanged count afterwards shows that none was added.
        EXPECT_EQ(h.run.registry.registerColor(c.red, c.green, c.blue, 0), i) << i;
    }
    EXPECT_EQ(h.run.registry.count(), 256);
    EXPECT_FALSE(h.run.registry.inUse(245));
}

TEST(PaletteImport, ThroughTheStatementInARun) {
    TempDir dir;
    writeBytes(dir / "old.ZEM", archiveHead(0, halftoneRunPalette()));
    writeText(dir / "set.txt", "*Palette old.ZEM\n");
    const RunResult r = runZemBinary(dir.path(), {"set.txt"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "");
    // No pattern, so no fill: entry 245 keeps the zeros of the provisional palette.
    std::vector<std::uint8_t> want = halftoneRunPalette();
    setEntry(want, 245, Rgb{}, 0);
    EXPECT_EQ(readBytes(dir / "set.ZEM"), archiveHead(0, want));
    EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM"));
}

TEST(PaletteImport, ArchiveWithoutPatternsWarns) {
    TempDir dir;
    writeText(dir / "old.txt", "; nothing\n");
    // The archive to import comes from a run of its own. It has to succeed, since a missing
    // old.ZEM would give the cannot-read message instead.
    ASSERT_EQ(runZemBinary(dir.path(), {"old.txt"}).exitStatus, 0);
    writeText(dir / "set.txt", "*Palette old.ZEM\n");
    const RunResult r = runZemBinary(dir.path(), {"set.txt"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, crlf(sjisText(msg::ImportIncomplete)));
    EXPECT_TRUE(soundArchiveFile(dir / "old.ZEM"));
    EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM"));
}

// Only entries 11 and 245 get in, so 21 becomes 23. Each keeps its own index: 11 is not moved down
// to 10, although the failure left that one free.
TEST(PaletteImport, SkipsFixedReservedAndFilledEntriesAndGoesOnAfterAFailure) {
    TempDir dir;
    std::vector<std::uint8_t> palette(1024, 0);
    for (int i = 10; i <= 245; ++i) {
        setEntry(palette, i, Rgb{static_cast<std::uint8_t>(i), 1, 1}, kFillFlag);  // old fill colors
    }
    setEntry(palette, 5, Rgb{1, 2, 3});     // fixed range: left out
    setEntry(palette, 250, Rgb{4, 5, 6});   // fixed range: left out
    setEntry(palette, 10, Rgb{255, 0, 0});  // registered already under 249: fails
    setEntry(palette, 11, Rgb{7, 7, 7});    // still imported after the failure
    setEntry(palette, 245, Rgb{8, 8, 8});   // last imported entry
    writeBytes(dir / "old.ZEM", archiveHead(3, palette));
    StatementHarness h;
    EXPECT_EQ(importMessages(h, dir / "old.ZEM", PaletteImport::Incomplete), crlf(sjisText(msg::ImportIncomplete)));
    EXPECT_EQ(h.run.registry.count(), 23);
    EXPECT_EQ(h.run.registry.registerColor(7, 7, 7, 0), 11);
    EXPECT_EQ(h.run.registry.registerColor(8, 8, 8, 0), 245);
    EXPECT_EQ(h.run.registry.count(), 23);
}

TEST(PaletteImport, UnreadableOrForeignFilesChangeNothing) {
    TempDir dir;
    const std::vector<std::uint8_t> good = archiveHead(0, halftoneRunPalette());
    Bytes wrongMagic = good;
    // Changes the last of the five compared bytes; the odd header below changes only bytes after
    // them.
    wrongMagic[4] = '7';
    Bytes oddHeader = good;
    oddHeader[5] = 0x99;  // only "ZEM:8" is compared
    oddHeader[6] = 0x42;
    struct Case {
        const char* what;
        std::optional<Bytes> content;  // nothing: the file does not exist
        const char* error;             // nothing: accepted
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, sjisText(msg::ImportCannotRead)},
        {"empty", Bytes{}, sjisText(msg::ImportNotArchive)},
        {"magic only", Bytes(good.begin(), good.begin() + 5), sjisText(msg::ImportNotArchive)},
        {"header only", Bytes(good.begin(), good.begin() + 12), sjisText(msg::ImportNotArchive)},
        {"palette cut short", Bytes(good.begin(), good.end() - 1), sjisText(msg::ImportNotArchive)},
        {"wrong magic", wrongMagic, sjisText(msg::ImportNotArchive)},
        {"text file", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, sjisText(msg::ImportNotArchive)},
        {"odd header", oddHeader, nullptr},
    };
    for (const Case& c : cases) {
        const auto file = dir / (std::string(c.what) + ".ZEM");
        // Without content no file is written, which tests a missing file; empty content still
        // creates one of zero length, which has a different error.
        if (c.content) {
            writeBytes(file, *c.content);
        }
        // A new harness per case keeps messages and colors of one case out of the next.
        StatementHarness h;
        const std::string messages =
            importMessages(h, file, c.error == nullptr ? PaletteImport::TakenOver : PaletteImport::NotTaken);
        if (c.error == nullptr) {
            EXPECT_EQ(messages, "") << c.what;
            EXPECT_EQ(h.run.registry.count(), 256) << c.what;
        } else {
            EXPECT_EQ(messages, crlf(formatText(c.error, file.string().c_str()))) << c.what;
            // Still the starting count: even a palette one byte short is refused whole, with none
            // of its entries registered.
            EXPECT_EQ(h.run.registry.count(), 21) << c.what;
        }
    }
}
