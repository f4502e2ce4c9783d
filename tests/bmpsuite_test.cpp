// The public BMP test suite (tests/data/bmpsuite, its source and notice in SOURCE.md):
// every file is converted in indexed mode and in converting (halftone) mode, and each outcome is
// checked against a table written from the files' headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "messages/sjis_messages.hpp"
#include "support/archive_check.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// `Converts` is the one success; the others each stand for one abort message, looked up in
// `failureLine`.
enum class Outcome { Converts, Invalid, Colors, Compressed, ShortData };

// The two modes need separate columns because the bit-count check depends on the mode. A 24-bit
// file such as g/rgb24.bmp is refused in indexed mode and converts otherwise. For the same reason
// b/reallybig.bmp fails on its colors in one mode, and only in the other gets far enough to be
// found short of data.
struct SuiteFile {
    const char* name;
    Outcome indexed;
    Outcome converting;
};

constexpr Outcome OK = Outcome::Converts;
constexpr Outcome INV = Outcome::Invalid;
constexpr Outcome COL = Outcome::Colors;
constexpr Outcome CMP = Outcome::Compressed;
constexpr Outcome EOD = Outcome::ShortData;

// Written from each file's header: signature, header size, planes, bit count,
// compression, size. The checks come in that order, so a 16-bit bit-field file fails
// on its bit count before its compression is looked at.
const std::vector<SuiteFile> kSuite = {
    {"g/pal1.bmp", OK, OK},
    {"g/pal1bg.bmp", OK, OK},
    {"g/pal1wb.bmp", OK, OK},
    {"g/pal4.bmp", OK, OK},
    {"g/pal4gs.bmp", OK, OK},
    {"g/pal4rle.bmp", CMP, CMP},
    {"g/pal8-0.bmp", OK, OK},
    {"g/pal8.bmp", OK, OK},
    {"g/pal8gs.bmp", OK, OK},
    {"g/pal8nonsquare.bmp", OK, OK},
    {"g/pal8os2.bmp", INV, INV},
    {"g/pal8rle.bmp", CMP, CMP},
    {"g/pal8topdown.bmp", OK, OK},
    {"g/pal8v4.bmp", OK, OK},
    {"g/pal8v5.bmp", OK, OK},
    {"g/pal8w124.bmp", OK, OK},
    {"g/pal8w125.bmp", OK, OK},
    {"g/pal8w126.bmp", OK, OK},
    {"g/rgb16-565.bmp", COL, COL},
    {"g/rgb16-565pal.bmp", COL, COL},
    {"g/rgb16.bmp", COL, COL},
    {"g/rgb16bfdef.bmp", COL, COL},
    {"g/rgb24.bmp", COL, OK},
    {"g/rgb24pal.bmp", COL, OK},
    {"g/rgb32.bmp", COL, COL},
    {"g/rgb32bf.bmp", COL, COL},
    {"g/rgb32bfdef.bmp", COL, COL},
    {"q/pal1huffmsb.bmp", CMP, CMP},
    {"q/pal1p1.bmp", OK, OK},
    {"q/pal2.bmp", COL, COL},
    {"q/pal2color.bmp", COL, COL},
    {"q/pal4rlecut.bmp", CMP, CMP},
    {"q/pal4rletrns.bmp", CMP, CMP},
    {"q/pal8offs.bmp", OK, OK},
    {"q/pal8os2-hs.bmp", INV, INV},
    {"q/pal8os2-sz.bmp", INV, INV},
    {"q/pal8os2sp.bmp", INV, INV},
    {"q/pal8os2v2-16.bmp", INV, INV},
    {"q/pal8os2v2-40sz.bmp", OK, OK},
    {"q/pal8os2v2-sz.bmp", OK, OK},
    {"q/pal8os2v2.bmp", OK, OK},
    {"q/pal8oversizepal.bmp", OK, OK},
    {"q/pal8rlecut.bmp", CMP, CMP},
    {"q/pal8rletrns.bmp", CMP, CMP},
    {"q/rgb16-231.bmp", COL, COL},
    {"q/rgb16-3103.bmp", COL, COL},
    {"q/rgb16faketrns.bmp", COL, COL},
    {"q/rgb24jpeg.bmp", COL, COL},
    {"q/rgb24largepal.bmp", COL, OK},
    {"q/rgb24lprof.bmp", COL, OK},
    {"q/rgb24png.bmp", COL, COL},
    {"q/rgb24prof.bmp", COL, OK},
    {"q/rgb24prof2.bmp", COL, OK},
    {"q/rgb24rle24.bmp", COL, CMP},
    {"q/rgb32-111110.bmp", COL, COL},
    {"q/rgb32-7187.bmp", COL, COL},
    {"q/rgb32-xbgr.bmp", COL, COL},
    {"q/rgb32fakealpha.bmp", COL, COL},
    {"q/rgb32h52.bmp", COL, COL},
    {"q/rgba16-1924.bmp", COL, COL},
    {"q/rgba16-4444.bmp", COL, COL},
    {"q/rgba16-5551.bmp", COL, COL},
    {"q/rgba32-1.bmp", COL, COL},
    {"q/rgba32-1010102.bmp", COL, COL},
    {"q/rgba32-2.bmp", COL, COL},
    {"q/rgba32-61754.bmp", COL, COL},
    {"q/rgba32-81284.bmp", COL, COL},
    {"q/rgba32abf.bmp", COL, COL},
    {"q/rgba32h56.bmp", COL, COL},
    {"q/rgba64.bmp", COL, COL},
    {"b/badbitcount.bmp", COL, COL},
    {"b/badbitssize.bmp", OK, OK},
    {"b/baddens1.bmp", OK, OK},
    {"b/baddens2.bmp", OK, OK},
    {"b/badfilesize.bmp", OK, OK},
    {"b/badheadersize.bmp", OK, OK},
    {"b/badpalettesize.bmp", OK, OK},
    {"b/badplanes.bmp", COL, COL},
    {"b/badrle.bmp", CMP, CMP},
    {"b/badrle4.bmp", CMP, CMP},
    {"b/badrle4bis.bmp", CMP, CMP},
    {"b/badrle4ter.bmp", CMP, CMP},
    {"b/badrlebis.bmp", CMP, CMP},
    {"b/badrleter.bmp", CMP, CMP},
    {"b/badwidth.bmp", INV, INV},
    {"b/pal8badindex.bmp", OK, OK},
    {"b/reallybig.bmp", COL, EOD},
    {"b/rgb16-880.bmp", COL, COL},
    {"b/rletopdown.bmp", CMP, CMP},
    {"b/shortfile.bmp", EOD, EOD},
    {"x/ba-bm.bmp", INV, INV},
};

// Takes failures only. `Converts` has no entry in the map, so `at` would throw std::out_of_range
// for it.
std::string failureLine(Outcome outcome) {
    const std::map<Outcome, std::string> texts = {
        {Outcome::Invalid, sjisText(msg::BmpInvalid)},
        {Outcome::Colors, sjisText(msg::UnsupportedColors)},
        {Outcome::Compressed, sjisText(msg::BmpCompressed)},
        {Outcome::ShortData, "Unexpect end of file."},
    };
    return abortLine(texts.at(outcome));
}

// Built from a path fixed when the tests are compiled, so the suite is found whatever directory
// the tests are started from.
fs::path suiteFolder() {
    return fs::path(ZEM_SOURCE_DIR) / "tests" / "data" / "bmpsuite";
}

// Runs the real program once on one suite file, in a temporary directory of its own. The fresh
// directory matters for the failure branch, where a set.ZEM left by an earlier run would look like
// output of this one.
void checkFile(const SuiteFile& file, Outcome expected, const std::string& modeLine) {
    TempDir dir;
    fs::copy_file(suiteFolder() / file.name, dir / "img.bmp");
    // `modeLine` is either empty or a whole line with its newline, and it goes ahead of the other
    // settings. The image is copied under the fixed name img.bmp, so the rest of the text is the
    // same for each suite file.
    writeText(dir / "set.txt", modeLine + "%32\nimg.bmp*\n");
    const RunResult r = runZemBinary(dir.path(), {"-v0", "set.txt"});
    const std::string what = std::string(file.name) + " with \"" + modeLine + "\"";
    if (expected == Outcome::Converts) {
        EXPECT_EQ(r.exitStatus, 0) << what << ": " << r.output;
        EXPECT_NE(r.output.find("\r\nTotal "), std::string::npos) << what << ": " << r.output;
        // Exit status 0 and a "Total" line are not taken as enough: the archive must also be
        // larger than 1036 bytes and pass the structural check that follows.
        EXPECT_GT(readBytes(dir / "set.ZEM").size(), 1036U) << what;
        EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM")) << what;
    } else {
        EXPECT_EQ(r.exitStatus, 1) << what;
        // The whole output is compared, so the abort line must be all that the program prints.
        // Neither output file may exist after a failed run.
        EXPECT_EQ(r.output, failureLine(expected)) << what;
        EXPECT_FALSE(fs::exists(dir / "set.ZEM")) << what;
        EXPECT_FALSE(fs::exists(dir / "set.ZEH")) << what;
    }
}

TEST(BmpSuite, EveryFileHasItsExpectedOutcome) {
    // Stops here with the path in the message if the folder is missing; the directory iterator
    // below would otherwise throw a less helpful exception.
    ASSERT_TRUE(fs::is_directory(suiteFolder())) << suiteFolder();
    std::size_t listed = 0;
    for (const char* sub : {"g", "q", "b", "x"}) {
        for (const auto& entry : fs::directory_iterator(suiteFolder() / sub)) {
            listed += entry.path().extension() == ".bmp" ? 1 : 0;
        }
    }
    // Catches a file added to the folder without a row. The opposite case, a row whose file is
    // gone, shows up in `checkFile`, where `copy_file` throws.
    EXPECT_EQ(listed, kSuite.size()) << "every file of the suite has a row in the table";
    for (const SuiteFile& file : kSuite) {
        // Three runs per file. Halftone and 24-bit output are both converting modes and share one
        // expected outcome, so a difference between them in what they accept would fail here.
        checkFile(file, file.indexed, "");
        checkFile(file, file.converting, "*Halftone\n");
        checkFile(file, file.converting, "*BPP 24\n");
    }
}

}  // namespace
}  // namespace zem::test
