// Images that would need more memory than a run may use fail as out of memory at
// once, before anything is allocated or converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/run.hpp"
#include "platform/text_writer.hpp"
#include "support/bfnt_fixture.hpp"
#include "support/bmp_fixture.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

const std::string kOutOfMemoryLine = "  Out of memory.  Abort.\r\n";

Bytes smallSheet() {
    return makeBmp8(16, 8, 1, {0, 0, 0, 0, 255, 255, 255, 0});
}

// Found by fuzzing whole runs: a 16 x 8 sheet enlarged 58999 times at 16 bits per
// pixel asks for about 890 GB. The run must fail cleanly and quickly, not abort in the
// allocator or wake the host's out-of-memory killer.
TEST(MemoryBudget, EnlargementBeyondThisMachineFailsAsOutOfMemory) {
    TempDir dir;
    writeBytes(dir / "a.bmp", smallSheet());
    writeText(dir / "set.txt", "*BPP 16\n*Zoom 58999\na.bmp*\n");
    const RunResult r = runZemBinary(dir.path(), {"-v0", "set.txt"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, kOutOfMemoryLine);
    EXPECT_FALSE(fs::exists(dir / "set.ZEM"));
    EXPECT_FALSE(fs::exists(dir / "set.ZEH"));
}

struct BudgetCase {
    const char* what;
    const char* settings;
    std::uint64_t memoryBudget;
    bool fits;
};

TEST(MemoryBudget, ImagesAreMeasuredAgainstTheRunsLimit) {
    // The sheet at zoom 4 is 64 x 32 pixels: 40 + 8 + 2048 bytes at 8 bits, and
    // 40 + 1024 + 4096 at 16 bits (the halftone palette comes with every converted image).
    const std::vector<BudgetCase> cases = {
        {"indexed, just fits", "*Zoom 4\na.bmp*\n", 40 + 8 + 2048, true},
        {"indexed, one byte short", "*Zoom 4\na.bmp*\n", 40 + 8 + 2047, false},
        {"16 bits, just fits", "*BPP 16\n*Zoom 4\na.bmp*\n", 40 + 1024 + 4096, true},
        {"16 bits, one byte short", "*BPP 16\n*Zoom 4\na.bmp*\n", 40 + 1024 + 4095, false},
        // With index 1 transparent every row is run-coded: the cutter's run descriptors,
        // (64 / 2 + 1) * 32 of 4 bytes, are measured against the budget like the image.
        {"run descriptors just fit", "*1\n*Zoom 4\na.bmp*\n", (64 / 2 + 1) * 32 * 4, true},
        {"run descriptors beyond the budget", "*1\n*Zoom 4\na.bmp*\n", (64 / 2 + 1) * 32 * 4 - 1, false},
        {"font at zoom 3 fits", "*Zoom 3\nf.fnt*\n", 24 * 6, true},
        {"font at zoom 3 is one byte too large", "*Zoom 3\nf.fnt*\n", 24 * 6 - 1, false},
    };
    for (const BudgetCase& c : cases) {
        TempDir dir;
        writeBytes(dir / "a.bmp", smallSheet());
        BfntFixture font;
        font.width = 8;
        font.height = 2;
        font.pixels.assign(16, 1);
        writeBytes(dir / "f.fnt", buildBfnt(font));
        writeText(dir / "set.txt", c.settings);
        std::string console;
        TextWriter out(&console);
        RunLimits limits;
        limits.memoryBudget = c.memoryBudget;
        const int status = runZem({"-v0", (dir / "set.txt").string()}, out, limits);
        EXPECT_EQ(status, c.fits ? 0 : 1) << c.what << ": " << console;
        if (c.fits) {
            EXPECT_EQ(console.rfind("\r\nTotal ", 0), 0U) << c.what << ": " << console;
        } else {
            EXPECT_EQ(console, kOutOfMemoryLine) << c.what;
        }
    }
}

}  // namespace
}  // namespace zem::test
