// The Aseprite reader in whole runs and in its parts: bad files fail with their own
// line in every message form; tags become constants after the image's own (C and
// Pascal), with the warnings of names taken twice, of cells that do not follow the
// frames and of later palettes changing used entries; both extensions in any case;
// the real files of tests/data/aseprite convert; the inflater keeps to the declared
// size and the composer to the memory budget.
#include "readers/aseprite_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/run.hpp"
#include "messages/message_catalogue.hpp"
#include "platform/little_endian.hpp"
#include "platform/text_writer.hpp"
#include "readers/aseprite_cels.hpp"
#include "readers/aseprite_compose.hpp"
#include "support/aseprite_fixture.hpp"
#include "support/bmp_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

AseLayer namedLayer(std::string name) {
    AseLayer layer;
    layer.name = std::move(name);
    return layer;
}

// Fills the whole canvas with a pattern that depends on `seed`. Indexed pixels run through 1 to 4
// (seed 0 gives 1, 2, 3, 4, 1, ...), so they never hit index 0 and stay inside the eight-colour
// palette; other depths take the low byte of i * 17 + seed.
AseCel fullCel(std::uint16_t layer, const AsepriteFixture& s, std::uint8_t seed) {
    AseCel cel;
    cel.layer = layer;
    cel.width = s.width;
    cel.height = s.height;
    const std::size_t bytes = std::size_t{s.width} * s.height * (s.depth / 8U);
    for (std::size_t i = 0; i < bytes; ++i) {
        cel.pixels.push_back(s.depth == 8 ? std::uint8_t((i + seed) % 4 + 1) : std::uint8_t(i * 17 + seed));
    }
    // RGBA pixels are made opaque, since the pattern would otherwise leave arbitrary alphas in
    // every fourth byte.
    if (s.depth == 32) {
        for (std::size_t i = 3; i < bytes; i += 4) {
            cel.pixels[i] = 255;
        }
    }
    return cel;
}

// `frames` frames of width x height, one layer, a cel in each; indexed sprites get a
// palette of eight colours.
AsepriteFixture animation(std::uint16_t width, std::uint16_t height, std::uint16_t frames, std::uint16_t depth = 32) {
    AsepriteFixture s;
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.layers = {namedLayer("Layer")};
    if (depth == 8) {
        // The largest step is 7 * 30 = 210, so no component wraps and the eight colours stay
        // distinct.
        for (std::uint8_t i = 0; i < 8; ++i) {
            s.palette.push_back({std::uint8_t(i * 30), std::uint8_t(255 - i * 30), std::uint8_t(i * 11), 255});
        }
    }
    for (std::uint16_t f = 0; f < frames; ++f) {
        // The frame number is the seed, so neighbouring frames differ. Indexed patterns repeat
        // after four frames: frame 4 has the pixels of frame 0.
        s.frames.push_back({{fullCel(0, s, static_cast<std::uint8_t>(f))}, {}});
    }
    return s;
}

// ---- bad files ------------------------------------------------------------------

// The base of the bad files: 3 x 2 RGBA, one layer named "Layer", one compressed cel:
// header, frame header, layer chunk at kAseFirstChunk (29 bytes), cel chunk after it.
constexpr std::size_t kCelChunk = kAseFirstChunk + 29;
// Past the chunk's size and type (6 bytes), the cel's fixed fields (16) and its width and height
// (2 each) begins the zlib stream, which runs to the end of this one-frame file. The width is
// therefore at kCelChunk + 22 and the height at kCelChunk + 24.
constexpr std::size_t kCelPixels = kCelChunk + 6 + 16 + 4;

Bytes base() {
    return makeAseprite(animation(3, 2, 1));
}

// The file is taken by value, so the patched copy leaves the caller's bytes as they were and calls
// can be nested to change two fields of one file.
Bytes with16(Bytes file, std::size_t at, std::uint16_t value) {
    storeLe16(file.data() + at, value);
    return file;
}

Bytes with32(Bytes file, std::size_t at, std::uint32_t value) {
    storeLe32(file.data() + at, value);
    return file;
}

Bytes cut(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

struct BadFile {
    const char* name;
    Bytes file;
    // Mostly "*Halftone", because a true colour sprite without a conversion fails for that reason
    // alone and would hide the fault under test. The number of lines here also decides the line
    // number expected in the message.
    std::string settings;  // before the image line
    Message<> line;
    // Where failures are lines of their own, a file that is no Aseprite file says what
    // it is instead.
    std::optional<Message<const char*>> content = std::nullopt;
};

// The failure line of pic.aseprite, the last line of a settings file of `lines` lines,
// in a form that frames it.
std::string framedFailure(std::size_t lines, const std::string& text) {
    // The framed form carries the text without its final full stop, so one is dropped here. For a
    // settings file of two lines the result starts with "set.txt:2: error: pic.aseprite: ".
    std::string line = "set.txt:" + std::to_string(lines) + ": error: pic.aseprite: " + text;
    if (line.ends_with('.')) {
        line.pop_back();
    }
    return line + "\n";
}

std::vector<BadFile> badFiles() {
    const Bytes good = base();
    // The first two bytes, the zlib header, are kept so that the failure comes from the compressed
    // data behind it. XOR with a nonzero value changes each of the other bytes.
    Bytes damagedStream = good;
    for (std::size_t i = kCelPixels + 2; i < damagedStream.size(); ++i) {
        damagedStream[i] = static_cast<std::uint8_t>(damagedStream[i] ^ 0x5A);
    }
    // Offsets 6, 8, 10 and 12 are the header's frame count, width, height and colour depth. Sizes
    // sit just past a limit where they can: 15 is one below the 16-byte frame header, 5 one below
    // the 6-byte chunk header. 65535 frames of 65535 rows make 4294836225 rows, beyond 2^31. A cel
    // widened from 3 to 4 pixels needs 4 * 2 * 4 = 32 bytes, but its stream holds 24.
    return {
        {"a BMP", makeBmp8(4, 2, 1, {0, 0, 0, 0, 255, 255, 255, 0}), "*Halftone\n", msg::AseNotAseprite,
         msg::ContentIsBmp},
        {"empty", {}, "*Halftone\n", msg::AseNotAseprite, msg::ContentIsNoImage},
        {"header cut short", cut(good, 100), "*Halftone\n", msg::AseTruncated},
        {"frames announced, not there", with16(good, 6, 3), "*Halftone\n", msg::AseTruncated},
        {"frame size past the end", with32(good, kAseFirstFrame, 100000), "*Halftone\n", msg::AseTruncated},
        {"cut inside the frame", cut(good, good.size() - 3), "*Halftone\n", msg::AseTruncated},
        {"frame size below its header", with32(good, kAseFirstFrame, 15), "*Halftone\n", msg::AseBadChunkSize},
        {"chunk size below its header", with32(good, kAseFirstChunk, 5), "*Halftone\n", msg::AseBadChunkSize},
        {"chunk size past its frame", with32(good, kCelChunk, 4000), "*Halftone\n", msg::AseBadChunkSize},
        {"layer name past its chunk", with16(good, kAseFirstChunk + 6 + 16, 40), "*Halftone\n", msg::AseBadChunk},
        {"colour depth 24", with16(good, 12, 24), "*Halftone\n", msg::AseUnsupportedDepth},
        {"width 0", with16(good, 8, 0), "*Halftone\n", msg::AseBadHeader},
        {"no frames", with16(good, 6, 0), "*Halftone\n", msg::AseBadHeader},
        {"frames beyond 2^31 rows", with16(with16(good, 6, 65535), 10, 65535), "*Halftone\n", msg::AseTooLarge},
        {"damaged compressed cel", damagedStream, "*Halftone\n", msg::AseBadCompressed},
        {"cel larger than its stream", with16(good, kCelChunk + 6 + 16, 4), "*Halftone\n", msg::AseBadCompressed},
        {"cel beyond what its stream can hold", with16(with16(good, kCelChunk + 22, 60000), kCelChunk + 24, 60000),
         "*Halftone\n", msg::AseBadCompressed},
        {"true colour without conversion", good, "%3\n", msg::TrueColorNotConverted},
        {"over the budget at zoom", good, "*BPP 32\n*Zoom 60000\n", msg::OutOfMemory},
    };
}

TEST(AsepriteRun, BadFilesFailWithTheirOwnLineInEveryForm) {
    for (const BadFile& c : badFiles()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir / "pic.aseprite", c.file);
        writeText(dir / "set.txt", c.settings + "pic.aseprite\n");
        std::string console;
        TextWriter out(&console);
        // The run inside the test process is given no message option and must report the failure
        // as the abort line for the message's id.
        EXPECT_EQ(runZem({"-v0", (dir / "set.txt").string()}, out), 1);
        EXPECT_EQ(console, abortLine(c.line.id));
        // A failed run must leave neither the pattern file nor the symbol file behind.
        EXPECT_FALSE(fs::exists(dir / "set.ZEM"));
        EXPECT_FALSE(fs::exists(dir / "set.ZEH"));
        for (const auto& [option, form] :
             {std::pair{"--messages=en", MessageForm::English}, std::pair{"--messages=utf8", MessageForm::Utf8}}) {
            // With a message form chosen, the failure must arrive on the error stream alone,
            // leaving the normal output empty.
            const RunResult r = runProgram(dir.path(), ZEM_BINARY, {option, "-v0", "set.txt"}, true);
            EXPECT_EQ(r.exitStatus, 1);
            EXPECT_EQ(r.output, "") << option;
            const auto lines = static_cast<std::size_t>(std::count(c.settings.begin(), c.settings.end(), '\n')) + 1;
            EXPECT_EQ(r.errors, framedFailure(lines, c.content ? formatMessage(form, *c.content, "pic.aseprite")
                                                               : formatMessage(form, c.line)))
                << option;
        }
    }
}

// A frame whose header has another magic is read as an empty frame, as the editor
// reads it: the sheet keeps its rows, transparent.
TEST(AsepriteRun, AFrameOfAnotherMagicIsAnEmptyFrame) {
    AsepriteFixture sprite = animation(3, 2, 2);
    const Bytes good = makeAseprite(sprite);
    // A frame starts with its own size in bytes, so adding that to the first frame's offset gives
    // the second frame's; its magic follows 4 bytes further on.
    const std::size_t second = kAseFirstFrame + loadLe32(good.data() + kAseFirstFrame);
    // Done after `good` was made: the patched file still holds the second frame's cel, while the
    // file it is compared with has none there.
    sprite.frames[1].cels.clear();
    TempDir other;
    TempDir empty;
    writeBytes(other / "pic.aseprite", with16(good, second + 4, 0x1234));
    writeAseprite(empty / "pic.aseprite", sprite);
    for (const TempDir* dir : {&other, &empty}) {
        writeText(*dir / "set.txt", "*Halftone\n%3,2\npic.aseprite*\n");
        ASSERT_EQ(runZemBinary(dir->path(), {"-v0", "set.txt"}).exitStatus, 0);
    }
    EXPECT_EQ(readBytes(other / "set.ZEM"), readBytes(empty / "set.ZEM"));
}

TEST(AsepriteRun, EveryReasonHasItsOwnLine) {
    using aseprite::Failure;
    // The list is written out by hand, so a new Failure value is covered only once it is added
    // here.
    const Failure reasons[] = {Failure::notAseprite,   Failure::badHeader, Failure::truncated,
                               Failure::badChunkSize,  Failure::badChunk,  Failure::unsupportedDepth,
                               Failure::badCompressed, Failure::tooLarge,  Failure::outOfMemory};
    std::vector<MessageId> seen;
    for (Failure reason : reasons) {
        const MessageId id = asepriteFailureMessage(reason).id;
        // Counted before the id is added, so a hit means that an earlier reason already uses the
        // same message.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << static_cast<int>(reason);
        seen.push_back(id);
    }
}

// ---- tags -------------------------------------------------------------------------

struct TagRun {
    int status = -1;
    std::string console;
    // Stays empty when the run wrote neither a C header nor a Pascal unit.
    std::string symbols;
    std::string warnings;
};

// The symbol file and the messages are compared with their line ends as LF.
std::string withoutCr(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Converts in a fresh directory with the real program. Both sprites are written whether or not
// `settings` names them; `options` is a copy because the settings file has to be appended as the
// last argument.
TagRun runTags(const AsepriteFixture& sprite, const std::string& settings, std::vector<std::string> options = {}) {
    TempDir dir;
    writeAseprite(dir / "hero.aseprite", sprite);
    // Two frames of 4 x 2: named first and cut with %4,2 it takes patterns 0 and 1, which is why
    // hero's constants start at 2 and not at a 0 that could be right by accident.
    writeAseprite(dir / "other.ase", animation(4, 2, 2, 8));
    writeText(dir / "set.txt", settings);
    options.push_back("set.txt");
    const RunResult r = runProgram(dir.path(), ZEM_BINARY, options, true);
    TagRun run{r.exitStatus, withoutCr(r.output), "", r.errors};
    // Which of the two files exists depends on -p, so the caller need not say which language it
    // asked for.
    for (const char* name : {"set.ZEH", "ZEM_set.pas"}) {
        if (fs::exists(dir / name)) {
            run.symbols = withoutCr(readText(dir / name));
        }
    }
    return run;
}

// The symbol file after its prologue.
std::string constants(const std::string& symbols) {
    // The C header is tried first, then the indented Pascal constant. With neither present, substr
    // throws std::out_of_range and the test fails, so `settings` must name other.ase with symbols.
    const std::size_t at = symbols.find("#define ZEM_OTHER");
    const std::size_t pascal = symbols.find("  ZEM_OTHER");
    return symbols.substr(at != std::string::npos ? at : pascal);
}

AsepriteFixture tagged() {
    AsepriteFixture s = animation(4, 2, 4, 8);
    // The third tag overlaps the other two, and the names mix case and spaces, which the constants
    // turn into capitals and underscores.
    s.tags = {{0, 1, "walk"}, {2, 3, "Jump up"}, {1, 3, "all but one"}};
    return s;
}

TEST(AsepriteTags, ConstantsFollowTheImageOwnInCAndPascal) {
    const std::string settings = "%4,2\nother.ase\nhero.aseprite\n";
    const TagRun c = runTags(tagged(), settings, {"--messages=en"});
    ASSERT_EQ(c.status, 0) << c.console;
    // Hero's four frames are patterns 2 to 5. A tag's constant is 2 plus its first frame and its
    // count is last - first + 1: frames 1 to 3 give base+3 and 3. Tags keep the order of the
    // sprite, not that of their frames.
    EXPECT_EQ(constants(c.symbols),
              "#define ZEM_OTHER (ZEM_SET_BASE+0)\n"
              "#define ZEM_OTHER_WIDTH  4\n"
              "#define ZEM_OTHER_HEIGHT 2\n"
              "#define ZEM_HERO (ZEM_SET_BASE+2)\n"
              "#define ZEM_HERO_WIDTH  4\n"
              "#define ZEM_HERO_HEIGHT 2\n"
              "#define ZEM_HERO_WALK (ZEM_SET_BASE+2)\n"
              "#define ZEM_HERO_WALK_COUNT 2\n"
              "#define ZEM_HERO_JUMP_UP (ZEM_SET_BASE+4)\n"
              "#define ZEM_HERO_JUMP_UP_COUNT 2\n"
              "#define ZEM_HERO_ALL_BUT_ONE (ZEM_SET_BASE+3)\n"
              "#define ZEM_HERO_ALL_BUT_ONE_COUNT 3\n"
              "#define ZEM_SET_TOTAL 6\n");
    // On the console the tag lines stand between the image's own line and the total, and give
    // plain pattern numbers.
    EXPECT_NE(
        c.console.find("\nZEM_HERO #2..#5(4x2) bmp colors=4, new=+0, total=25\nZEM_HERO_WALK #2 (2 patterns)\n"
                       "ZEM_HERO_JUMP_UP #4 (2 patterns)\nZEM_HERO_ALL_BUT_ONE #3 (3 patterns)\nTotal 6 patterns"),
        std::string::npos)
        << c.console;
    EXPECT_EQ(c.warnings, "");

    const TagRun pascal = runTags(tagged(), settings, {"-p"});
    ASSERT_EQ(pascal.status, 0) << pascal.console;
    const std::string unit = constants(pascal.symbols);
    // The Pascal unit holds the pattern numbers themselves, without a base to add: WALK is 2 where
    // the C header has ZEM_SET_BASE+2.
    EXPECT_NE(unit.find("  ZEM_HERO_HEIGHT = 2;\n  ZEM_HERO_WALK = 2;\n  ZEM_HERO_WALK_COUNT = 2;\n"
                        "  ZEM_HERO_JUMP_UP = 4;\n  ZEM_HERO_JUMP_UP_COUNT = 2;\n"
                        "  ZEM_HERO_ALL_BUT_ONE = 3;\n  ZEM_HERO_ALL_BUT_ONE_COUNT = 3;\n  TOTAL = 6;\n"),
              std::string::npos)
        << unit;
}

TEST(AsepriteTags, ATagTakesTheCellsWhoseTopRowLiesInItsFrames) {
    struct GridCase {
        const char* lines;
        const char* walk;  // the constants of "walk" (frames 0-1) and "Jump up" (frames 2-3)
        // Whether the cells line up with the frames; where they do not, the run must warn but
        // still write the constants.
        bool follows;
    };
    // The sheet is 4 x 8, two rows a frame, so "walk" owns rows 0-3 and "Jump up" rows 4-7. %4,1
    // gives four cells to each tag, and so does %2,2 with two cells side by side in each frame.
    // Zoom doubles the rows of a frame to 4, which a cell of 8 x 4 matches again. A tag in which
    // no cell starts has count 0 and the number after the previous cells. *Div 1 leaves the counts
    // of %4,2 but is warned about all the same.
    const GridCase cases[] = {
        {"%4,1\n",
         "WALK (ZEM_SET_BASE+2)\n#define ZEM_HERO_WALK_COUNT 4\n#define ZEM_HERO_JUMP_UP (ZEM_SET_BASE+6)\n"
         "#define ZEM_HERO_JUMP_UP_COUNT 4\n",
         true},
        {"%2,2\n",
         "WALK (ZEM_SET_BASE+2)\n#define ZEM_HERO_WALK_COUNT 4\n#define ZEM_HERO_JUMP_UP (ZEM_SET_BASE+6)\n"
         "#define ZEM_HERO_JUMP_UP_COUNT 4\n",
         true},
        {"*Zoom 2\n%8,4\n",
         "WALK (ZEM_SET_BASE+2)\n#define ZEM_HERO_WALK_COUNT 2\n#define ZEM_HERO_JUMP_UP "
         "(ZEM_SET_BASE+4)\n#define ZEM_HERO_JUMP_UP_COUNT 2\n",
         true},
        // Cell tops at rows 0 and 3: both in the first two frames (rows 0-3).
        {"%4,3\n",
         "WALK (ZEM_SET_BASE+2)\n#define ZEM_HERO_WALK_COUNT 2\n#define ZEM_HERO_JUMP_UP (ZEM_SET_BASE+4)\n"
         "#define ZEM_HERO_JUMP_UP_COUNT 0\n",
         false},
        {"%4,2\n*Div 1\n",
         "WALK (ZEM_SET_BASE+2)\n#define ZEM_HERO_WALK_COUNT 2\n#define ZEM_HERO_JUMP_UP "
         "(ZEM_SET_BASE+4)\n#define ZEM_HERO_JUMP_UP_COUNT 2\n",
         false},
        // The whole sheet one pattern: its top row is in the first frame.
        {"",
         "WALK (ZEM_SET_BASE+2)\n#define ZEM_HERO_WALK_COUNT 1\n#define ZEM_HERO_JUMP_UP (ZEM_SET_BASE+3)\n"
         "#define ZEM_HERO_JUMP_UP_COUNT 0\n",
         false},
    };
    AsepriteFixture sprite = tagged();
    // Drops "all but one", as the cases state the constants of the first two tags only.
    sprite.tags.pop_back();
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.lines);
        // The cell set for other.ase stays in force for the lines after it, so the case with no
        // lines of its own needs %0 to have hero.aseprite taken whole.
        const std::string lines = c.lines;
        // other.ase first, with its own cells: 4 x 2 cut whole, or by the zoomed cell.
        const std::string settings =
            lines.empty() ? "%4,2\nother.ase\n%0\nhero.aseprite\n" : "%4,2\nother.ase\n" + lines + "hero.aseprite\n";
        const TagRun r = runTags(sprite, settings, {"--messages=en", "-W"});
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_NE(r.symbols.find(std::string("#define ZEM_HERO_") + c.walk), std::string::npos) << r.symbols;
        // The image is on the last line of the settings, so the count of line ends is its line
        // number.
        const std::string warning = "set.txt:" + std::to_string(std::count(settings.begin(), settings.end(), '\n')) +
                                    ": warning: 'hero.aseprite': the cells do not follow the frames (" +
                                    (lines.find("Zoom") != std::string::npos ? "4" : "2") +
                                    " rows each), so the tag constants count the cells whose top row lies in each "
                                    "tag's frames\n";
        EXPECT_EQ(r.warnings, c.follows ? "" : warning);
    }
}

TEST(AsepriteTags, NoConstantsForALineWithoutSymbolsAndNamesTakenTwiceAreWarned) {
    // The star after the file name suppresses the image's constants, and the tags' constants go
    // with them; nothing is left to clash or to warn about.
    const TagRun starred = runTags(tagged(), "%4,2\nother.ase\nhero.aseprite*\n", {"--messages=en", "-W"});
    ASSERT_EQ(starred.status, 0);
    EXPECT_EQ(starred.symbols.find("ZEM_HERO"), std::string::npos);
    EXPECT_EQ(starred.warnings, "");

    AsepriteFixture sprite = animation(4, 2, 2, 8);
    // "width" meets the image's own ZEM_HERO_WIDTH, "Run" and "run" become the same name, and
    // "run_count" meets the count constant of both. ZEM_HERO_RUN_COUNT is thus defined three
    // times, yet each name is warned about once.
    sprite.tags = {{0, 0, "width"}, {0, 1, "Run"}, {1, 1, "run"}, {0, 0, "run_count"}};
    const TagRun taken = runTags(sprite, "%4,2\nother.ase\nhero.aseprite\n", {"--messages=en", "-W"});
    ASSERT_EQ(taken.status, 0);
    EXPECT_EQ(taken.warnings,
              "set.txt:3: warning: ZEM_HERO_WIDTH is defined twice by this line\n"
              "set.txt:3: warning: ZEM_HERO_RUN is defined twice by this line\n"
              "set.txt:3: warning: ZEM_HERO_RUN_COUNT is defined twice by this line\n");
    // The warnings change no output: the constants are written all the same.
    const TagRun quiet = runTags(sprite, "%4,2\nother.ase\nhero.aseprite\n", {"--messages=en"});
    EXPECT_EQ(quiet.symbols, taken.symbols);
    // The count of "run" (frame 1 alone, so 1) is directly followed by the first pattern of
    // "run_count" (frame 0, so base+2): clashing definitions are neither merged nor dropped.
    EXPECT_NE(quiet.symbols.find("#define ZEM_HERO_RUN_COUNT 1\n#define ZEM_HERO_RUN_COUNT (ZEM_SET_BASE+2)\n"),
              std::string::npos)
        << quiet.symbols;
}

TEST(AsepriteTags, ALaterPaletteChangingAUsedEntryIsWarned) {
    struct PaletteCase {
        // Entry 3 is used by the cels, 6 is in the palette but used by none, and 0 is transparent,
        // so its colour does not matter.
        std::uint32_t entry;  // the entry frame 1 changes
        bool warned;
    };
    // The cels use entries 1 to 4; 0 is the transparent index.
    for (const PaletteCase& c : {PaletteCase{3, true}, PaletteCase{6, false}, PaletteCase{0, false}}) {
        SCOPED_TRACE(c.entry);
        AsepriteFixture sprite = animation(4, 2, 3, 8);
        // A palette chunk in the second frame that replaces this one entry. The message numbers
        // frames from 0, hence "frame 1".
        sprite.frames[1].chunks.push_back(asePaletteChunk(8, c.entry, {{1, 2, 3, 255}}));
        const TagRun r = runTags(sprite, "%4,2\nhero.aseprite\n", {"--messages=en", "-W"});
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_EQ(r.warnings, c.warned ? "set.txt:2: warning: 'hero.aseprite': frame 1 changes the palette entry 3, "
                                         "which the frames use; the first frame's palette is taken\n"
                                       : "");
    }
}

// ---- files ------------------------------------------------------------------------

TEST(AsepriteRun, BothExtensionsInAnyCaseGoToTheReader) {
    for (const char* name : {"a.ase", "b.ASE", "c.aseprite", "d.AsePrite"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        // A BMP under an Aseprite name must fail as "not Aseprite": that shows the extension picks
        // the reader, not the content.
        writeBytes(dir / name, makeBmp8(4, 2, 1, {0, 0, 0, 0, 255, 255, 255, 0}));
        writeText(dir / "set.txt", std::string(name) + "\n");
        std::string console;
        TextWriter out(&console);
        EXPECT_EQ(runZem({"-v0", (dir / "set.txt").string()}, out), 1);
        EXPECT_EQ(console, abortLine(msg::AseNotAseprite.id));
        // The same name now holds a real sprite. It is indexed, so it converts without a *Halftone
        // or *BPP line.
        writeAseprite(dir / name, animation(4, 2, 1, 8));
        console.clear();
        EXPECT_EQ(runZem({"-v0", (dir / "set.txt").string()}, out), 0) << console;
    }
}

TEST(AsepriteRun, RealFilesConvertFrameByFrame) {
    struct RealFile {
        const char* name;
        const char* cell;
        int patterns;  // the frames
        int tags;
    };
    // The cell is the size of a frame, so the number of patterns is the number of frames. A file
    // with 4 tags must give a symbol file of 10 + 3 + 2 * 4 = 21 lines.
    const RealFile files[] = {
        {"asefile_cel_overflow.aseprite", "%32", 1, 0}, {"bevy-ultra_player.aseprite", "%24", 14, 4},
        {"gophers_gopher-small.ase", "%12,14", 27, 9},  {"gophers_morning-coffee.ase", "%64", 10, 0},
        {"hz_01-Dirt.aseprite", "%111,90", 1, 0},       {"hz_07-SciFi.aseprite", "%180,240", 1, 0},
    };
    const fs::path data = fs::path(ZEM_SOURCE_DIR) / "tests" / "data" / "aseprite";
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        fs::copy_file(data / f.name, dir / f.name);
        // *Halftone and *BPP 32 let sprites of any colour mode through, so one settings text
        // serves all the files.
        writeText(dir / "set.txt", std::string("*Halftone\n*BPP 32\n") + f.cell + "\n" + f.name + "\n");
        const RunResult r = runZemBinary(dir.path(), {"--messages=en", "set.txt"});
        ASSERT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_NE(r.output.find("Total " + std::to_string(f.patterns) + " patterns"), std::string::npos) << r.output;
        const std::string symbols = readText(dir / "set.ZEH");
        // The prologue and the total, the image's three constants, two for each tag.
        EXPECT_EQ(std::count(symbols.begin(), symbols.end(), '\n'), 10 + 3 + 2 * f.tags) << symbols;
    }
}

// ---- parts ------------------------------------------------------------------------

TEST(AsepriteParts, InflatingStopsAtTheDeclaredSize) {
    const Bytes file = base();
    const std::span<const std::uint8_t> stream(file.data() + kCelPixels, file.size() - kCelPixels);
    // The base cel is 3 x 2 RGBA, 24 bytes. The 8 bytes more hold a marker value and leave room
    // for the request of 25 below.
    std::vector<std::uint8_t> out(24 + 8, 0xEE);
    // A stream that holds more than was asked for is still a success; it is cut off at 10 bytes
    // and the markers behind them must be untouched.
    ASSERT_TRUE(aseprite::inflateExactly(stream, std::span<std::uint8_t>(out.data(), 10)));
    EXPECT_TRUE(std::all_of(out.begin() + 10, out.end(), [](std::uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(aseprite::inflateExactly(stream, std::span<std::uint8_t>(out.data(), 24)));
    // One byte more than the stream holds is a failure, not a partly filled result.
    EXPECT_FALSE(aseprite::inflateExactly(stream, std::span<std::uint8_t>(out.data(), 25)));
    // Six bytes reach past the 4-byte checksum at the end of a zlib stream into the compressed
    // data itself.
    EXPECT_FALSE(aseprite::inflateExactly(stream.first(stream.size() - 6), std::span<std::uint8_t>(out.data(), 24)));
}

TEST(AsepriteParts, TheComposerKeepsToTheMemoryBudget) {
    const Bytes file = makeAseprite(animation(10, 10, 1));
    aseprite::Sprite sprite;
    ASSERT_EQ(aseprite::parseSprite(file, sprite), aseprite::Failure::none);
    // One RGBA frame of 10 x 10 takes 400 bytes. The limit is inclusive: 399 fails and 400 is
    // enough.
    std::vector<std::uint8_t> canvas(400);
    aseprite::FrameComposer tight(sprite, 399);
    EXPECT_EQ(tight.compose(0, canvas), aseprite::Failure::outOfMemory);
    aseprite::FrameComposer enough(sprite, 400);
    EXPECT_EQ(enough.compose(0, canvas), aseprite::Failure::none);
}

// The file, the sheet the fill makes and the frame canvas are held at once: together
// they must fit the budget, though each alone would.
TEST(AsepriteRun, TheFileTheSheetAndTheCanvasFitTheBudgetTogether) {
    TempDir dir;
    writeAseprite(dir / "pic.aseprite", animation(256, 256, 1));
    writeText(dir / "set.txt", "*BPP 32\n%\npic.aseprite\n");
    constexpr std::uint64_t kCanvas = 256 * 256 * 4;
    constexpr std::uint64_t kSheet = 256 * 256 * 3;
    // Keeps the first limit below meaningful: with the sheet smaller than the canvas, a budget
    // that covers the canvas covers either one alone.
    static_assert(kSheet < kCanvas);
    std::string console;
    TextWriter out(&console);
    // The canvas is 262144 bytes and the sheet 196608, together 458752. The limit of 360448 holds
    // either of them but not both, so the run passes only if it fails to add them up.
    EXPECT_EQ(runZem({"-v0", (dir / "set.txt").string()}, out, RunLimits{kCanvas + kSheet / 2}), 1);
    EXPECT_EQ(console, abortLine(msg::OutOfMemory.id));
    console.clear();
    // Four times the sum leaves room for the file and the other buffers, which shows that it was
    // the budget and not the sprite that stopped the first run.
    EXPECT_EQ(runZem({"-v0", (dir / "set.txt").string()}, out, RunLimits{4 * (kCanvas + kSheet)}), 0) << console;
}

}  // namespace
}  // namespace zem::test

// ---- the demo's sprite -------------------------------------------------------------

namespace zem::test {
namespace {

// examples/assets/walker.aseprite: 16 x 16, indexed, six frames (tags "walk" 0-3 and
// "jump" 4-5), a visible layer "body" and a hidden layer "guides" that would cover it.
AsepriteFixture demoSprite() {
    AsepriteFixture s;
    s.width = 16;
    s.height = 16;
    s.depth = 8;
    s.transparentIndex = 0;
    s.palette = {{255, 0, 255, 255}, {20, 20, 40, 255},    {240, 200, 160, 255}, {60, 120, 220, 255},
                 {30, 60, 140, 255}, {250, 250, 250, 255}, {200, 40, 40, 255},   {120, 80, 40, 255}};
    AseLayer body;
    body.name = "body";
    AseLayer guides;
    guides.name = "guides";
    guides.flags = kAseEditable;  // hidden
    s.layers = {body, guides};
    s.tags = {{0, 3, "walk"}, {4, 5, "jump"}};
    // For each frame, how far the left and the right leg move from columns 6 and 9: {1, -1} brings
    // them together at 7 and 8, {-1, 1} spreads them to 5 and 10.
    const int legs[6][2] = {{0, 0}, {1, -1}, {0, 0}, {-1, 1}, {-1, -1}, {1, 1}};
    // Rows by which the whole figure is raised; only the two frames of "jump" leave the ground.
    const int lift[6] = {0, 0, 0, 0, 1, 2};
    for (int f = 0; f < 6; ++f) {
        Bytes pixels(16 * 16, 0);
        // Sets one pixel of the figure, raised by the frame's lift, and ignores what falls outside
        // the canvas. The figure starts at row 2 and the largest lift is 2, so its top just
        // reaches row 0.
        auto put = [&](int x, int y, std::uint8_t index) {
            const int ly = y - lift[f];
            if (x >= 0 && x < 16 && ly >= 0 && ly < 16) {
                pixels[static_cast<std::size_t>(ly * 16 + x)] = index;
            }
        };
        for (int y = 2; y < 7; ++y) {
            for (int x = 5; x < 11; ++x) {
                put(x, y, y == 2 ? 7 : 2);  // hair, face
            }
        }
        // Drawn over the face, so these have to come after the loop that fills it.
        put(6, 4, 1), put(9, 4, 1), put(7, 6, 6), put(8, 6, 6);
        for (int y = 7; y < 12; ++y) {
            for (int x = 4; x < 12; ++x) {
                put(x, y, x == 4 || x == 11 ? 2 : 3);  // hands, shirt
            }
        }
        for (int y = 12; y < 15; ++y) {
            put(6 + legs[f][0], y, 4), put(9 + legs[f][1], y, 4);
        }
        // Row 15 is the bottom of the canvas; in the last frame the lift puts it at row 13.
        put(6 + legs[f][0], 15, 1), put(9 + legs[f][1], 15, 1);
        AseCel cel;
        cel.width = 16;
        cel.height = 16;
        cel.pixels = pixels;
        AseCel grid;
        grid.layer = 1;
        grid.width = 16;
        grid.height = 16;
        for (int i = 0; i < 256; ++i) {
            // Index 5 on every fourth column and row, 0 elsewhere: pixel 20 (column 4, row 1) and
            // pixel 65 (column 1, row 4) are set, pixel 21 is not. As the layer is hidden, none of
            // it may show in the patterns.
            grid.pixels.push_back(i % 4 == 0 || (i / 16) % 4 == 0 ? 5 : 0);
        }
        s.frames.push_back({{cel, grid}, {}});
    }
    return s;
}

// The committed sprite is the fixture writer's (compared through a conversion, so that
// another zlib's deflate output would do as well); ZEM_WRITE_DEMO_SPRITE=1 writes it.
TEST(AsepriteExample, TheDemoSpriteIsTheWritersAndGivesItsTagConstants) {
    const fs::path committed = fs::path(ZEM_SOURCE_DIR) / "examples" / "assets" / "walker.aseprite";
    // Writing happens before the comparison, so a run with the variable set refreshes the
    // committed file and then checks the new one. Any value other than "1" leaves it alone.
    if (const char* write = std::getenv("ZEM_WRITE_DEMO_SPRITE"); write != nullptr && std::string(write) == "1") {
        writeAseprite(committed, demoSprite());
    }
    const std::string settings = readText(fs::path(ZEM_SOURCE_DIR) / "examples" / "assets" / "walker.txt");
    TempDir dir;
    TempDir madeDir;
    fs::copy_file(committed, dir / "walker.aseprite");
    writeAseprite(madeDir / "walker.aseprite", demoSprite());
    // Both sprites go through the same settings, those of the example itself, so a difference in
    // the results can only come from the sprites.
    for (const TempDir* d : {&dir, &madeDir}) {
        writeText(*d / "walker.txt", settings);
        ASSERT_EQ(runZemBinary(d->path(), {"-v0", "walker.txt"}).exitStatus, 0);
    }
    EXPECT_EQ(readBytes(dir / "walker.ZEM"), readBytes(madeDir / "walker.ZEM"));
    EXPECT_EQ(readBytes(dir / "walker.ZEH"), readBytes(madeDir / "walker.ZEH"));
    const std::string symbols = withoutCr(readText(dir / "walker.ZEH"));
    // The sprite is the only image, so its patterns start at 0: "walk" has 0 to 3, "jump" 4 and 5,
    // six in total.
    EXPECT_NE(symbols.find("#define ZEM_WALKER (ZEM_WALKER_BASE+0)\n#define ZEM_WALKER_WIDTH  16\n"
                           "#define ZEM_WALKER_HEIGHT 16\n#define ZEM_WALKER_WALK (ZEM_WALKER_BASE+0)\n"
                           "#define ZEM_WALKER_WALK_COUNT 4\n#define ZEM_WALKER_JUMP (ZEM_WALKER_BASE+4)\n"
                           "#define ZEM_WALKER_JUMP_COUNT 2\n#define ZEM_WALKER_TOTAL 6\n"),
              std::string::npos)
        << symbols;
}

}  // namespace
}  // namespace zem::test

namespace zem::test {
namespace {

// The worked example of man zem: a tag "walk" of frames 0 to 3 of a 32 x 32
// hero.aseprite cut with %32 after eight other patterns, in sprites.txt; every line the
// page shows for it is what the C header and the Pascal unit hold.
TEST(AsepriteExample, TheManualsTagExampleHolds) {
    const std::string page = readText(fs::path(ZEM_SOURCE_DIR) / "man" / "zem.1");
    std::vector<std::string> shown;
    // Collects each line of the page that names the constant. The search goes on from the line's
    // end, so a line that holds the name twice is taken once.
    for (std::size_t at = page.find("ZEM_HERO_WALK"); at != std::string::npos; at = page.find("ZEM_HERO_WALK", at)) {
        const std::size_t start = page.rfind('\n', at) + 1;
        const std::size_t end = page.find('\n', at);
        shown.push_back(page.substr(start, end - start));
        at = end;
    }
    // Two constants, the first pattern and the count, each shown for C and for Pascal. The exact
    // number keeps the loop below from passing on a page that lost its example.
    ASSERT_EQ(shown.size(), 4U);
    AsepriteFixture hero = animation(32, 32, 6, 8);
    hero.tags = {{0, 3, "walk"}};
    for (const bool pascal : {false, true}) {
        TempDir dir;
        writeAseprite(dir / "hero.aseprite", hero);
        writeAseprite(dir / "eight.ase", animation(32, 32, 8, 8));
        // eight.ase fills patterns 0 to 7 and, with its star, adds no constants, so hero.aseprite
        // begins at 8.
        writeText(dir / "sprites.txt", "%32\neight.ase*\nhero.aseprite\n");
        const RunResult r = runZemBinary(dir.path(), pascal ? std::vector<std::string>{"-p", "sprites.txt"}
                                                            : std::vector<std::string>{"sprites.txt"});
        ASSERT_EQ(r.exitStatus, 0) << r.output;
        const std::string symbols = withoutCr(readText(dir / (pascal ? "ZEM_sprites.pas" : "sprites.ZEH")));
        for (const std::string& line : shown) {
            // Picks the lines of the language in hand: those that start with #define for the C
            // header, the others for the Pascal unit.
            if ((line.find("#define") == 0) != pascal) {
                // The line end is part of the search, so a shown value of 4 does not match a line
                // that goes on after it, such as 40.
                EXPECT_NE(symbols.find(line + "\n"), std::string::npos) << line << "\n" << symbols;
            }
        }
    }
}

}  // namespace
}  // namespace zem::test
