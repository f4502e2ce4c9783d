// Bad PNG files in a whole run: each fails with the framed line of its reason, exit
// status 1 and no outputs left behind, as a bad BMP does.
#include "readers/png_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/run.hpp"
#include "platform/text_writer.hpp"
#include "messages/message_catalogue.hpp"
#include "support/png_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

// The samples cycle through 0, 1 and 2, so each one has an entry in the three-color palette
// although 4 bits could hold 15. The 32 samples fill the 8 x 4 pixels.
PngFixture sheet() {
    PngFixture f;
    f.width = 8;
    f.height = 4;
    f.colorType = 3;
    f.bitDepth = 4;
    f.palette = {{0, 0, 0}, {255, 255, 255}, {255, 0, 255}};
    for (std::uint32_t i = 0; i < 32; ++i) {
        f.samples.push_back(static_cast<std::uint16_t>(i % 3));
    }
    return f;
}

// Splits a good PNG into chunks, lets `edit` damage them and joins them again, so a case differs
// from a valid file only in what it changes. `edit` is a plain function pointer: a lambda passed
// here cannot capture.
Bytes edited(void (*edit)(std::vector<PngChunk>&)) {
    std::vector<PngChunk> chunks = splitPngChunks(makePng(sheet()));
    edit(chunks);
    return joinPngChunks(chunks);
}

// `line` is the bare message; the test passes it through abortLine before comparing.
struct RunCase {
    const char* name;
    Bytes file;
    std::string settings;
    std::string line;
};

TEST(PngRun, BadFilesFailWithTheirFramedLine) {
    const Bytes good = makePng(sheet());
    PngFixture trueColor = sheet();
    trueColor.colorType = 2;
    trueColor.bitDepth = 8;
    trueColor.palette.clear();
    // The first case puts BMP letters in a file named .PNG and still expects the PNG reason. The
    // zoom case uses an intact file: 8 x 4 pixels at zoom 60000 would be 480000 x 240000.
    const RunCase cases[] = {
        {"not a PNG", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "%4\n", sjisText(msg::PngNotPng)},
        {"cut short", Bytes(good.begin(), good.end() - 30), "%4\n", sjisText(msg::PngTruncated)},
        {"checksum", edited([](auto& c) {
             c.back().crc = 0;
             c[0].crc = 5;
         }),
         "%4\n", sjisText(msg::PngBadCrc)},
        {"chunk order", edited([](auto& c) { c.erase(c.begin() + 1); }), "%4\n", sjisText(msg::PngChunkOrder)},
        {"depth", edited([](auto& c) {
             // Byte 8 of the header chunk, after the 4-byte width and height, is the bit depth,
             // and PNG has no depth of 5. The stored checksum is cleared because this case must
             // fail for its depth, not its checksum.
             c[0].data[8] = 5;
             c[0].crc.reset();
         }),
         "%4\n", sjisText(msg::PngUnsupported)},
        {"true color without conversion", makePng(trueColor), "%4\n", sjisText(msg::UnsupportedColors)},
        {"over the budget at zoom", good, "*Zoom 60000\n%4\n", "Out of memory."},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir / "pic.PNG", c.file);
        writeText(dir / "set.txt", c.settings + "pic.PNG\n");
        std::string console;
        TextWriter out(&console);
        EXPECT_EQ(runZem({"-v0", (dir / "set.txt").string()}, out), 1);
        // The whole console text is compared, so an extra line fails too.
        EXPECT_EQ(console, abortLine(c.line));
        EXPECT_FALSE(std::filesystem::exists(dir / "set.ZEM"));
        EXPECT_FALSE(std::filesystem::exists(dir / "set.ZEH"));
    }
}

TEST(PngRun, EveryReasonHasItsOwnLine) {
    // This list is kept by hand: a new PngFailure value is checked only once it is added here.
    const PngFailure reasons[] = {PngFailure::notPng,          PngFailure::badCrc,     PngFailure::truncated,
                                  PngFailure::badChunkOrder,   PngFailure::unsupportedType,
                                  PngFailure::tooLarge,        PngFailure::outOfMemory, PngFailure::corrupt,
                                  PngFailure::unknownCritical, PngFailure::badPalette, PngFailure::noEnd};
    std::vector<std::string> seen;
    for (PngFailure reason : reasons) {
        const std::string text = formatMessage(MessageForm::English, pngFailureMessage(reason));
        EXPECT_FALSE(text.empty()) << pngFailureName(reason);
        // Each text is compared with those of the reasons before it, which covers every pair once.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << pngFailureName(reason);
        seen.push_back(text);
    }
}

}  // namespace
}  // namespace zem::test
