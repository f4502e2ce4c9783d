// The pattern cutter in-process: images built in memory, records read back from the
// archive file and compared byte for byte.
#include "archive/pattern_cutter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "archive/archive_format.hpp"
#include "messages/sjis_messages.hpp"
#include "platform/binary_writer.hpp"
#include "platform/file.hpp"
#include "platform/text_writer.hpp"
#include "settings/image_params.hpp"
#include "support/archive_check.hpp"
#include "support/cut_parts.hpp"
#include "support/test_support.hpp"
#include "zem_loader.h"

namespace zem {
namespace {

using test::abortLine;
using test::Bytes;
using test::sjisText;

// Members are in the order the tests write colors; TestImage and keyColor turn them round into
// blue, green, red and a zero byte for the cutter.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The first eight fixed colors: registered, each keeps its own index.
const std::vector<Rgb> kSystemColors = {{0, 0, 0},   {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                        {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192}};

// An image held like a reader holds it: rows of pixel values given top row first,
// stored bottom-up with rows padded to 4 bytes, or top-down without padding (the
// layout of a font character) when `topDown` is set.
class TestImage {
public:
    // The width is taken from the first row, so the rows given must all have that length. With 3
    // pixels of 8 bits a bottom-up image gets a stride of 4 and a top-down one a stride of 3.
    TestImage(const std::vector<std::vector<std::uint32_t>>& rowsFromTop, std::int32_t bitsPerPixel,
              const std::vector<Rgb>& palette = {}, bool topDown = false)
        : topDown_(topDown) {
        height_ = static_cast<std::uint32_t>(rowsFromTop.size());
        // An image without rows has no first row to measure, so its width is set to 0 instead of
        // reading rowsFromTop[0].
        width_ = height_ == 0 ? 0 : static_cast<std::uint32_t>(rowsFromTop[0].size());
        const std::size_t bytesPerPixel = static_cast<std::size_t>(bitsPerPixel) / 8;
        const std::size_t rowBytes = width_ * bytesPerPixel;
        // Rounds up to the next multiple of 4: two 24-bit pixels are 6 bytes and give a stride of
        // 8.
        stride_ = topDown ? rowBytes : (rowBytes + 3) & ~std::size_t{3};
        // The filler differs from the pixel values used here, so a padding byte taken for a pixel
        // would show up in the stored rows the tests compare.
        pixels_.assign(stride_ * height_ + 1, 0xEE);  // never empty, padding marked
        for (std::uint32_t y = 0; y < height_; ++y) {
            // In a bottom-up image of 6 rows the top row, y = 0, lands in memory row 5 and the
            // bottom row in memory row 0.
            const std::size_t memoryRow = topDown ? y : height_ - 1 - y;
            for (std::uint32_t x = 0; x < width_; ++x) {
                for (std::size_t b = 0; b < bytesPerPixel; ++b) {
                    // Low byte first, as in a bitmap: the 24-bit value 0x010203 is held as 03 02
                    // 01, which is also the order the expected rows list.
                    pixels_[memoryRow * stride_ + x * bytesPerPixel + b] =
                        static_cast<std::uint8_t>(rowsFromTop[y][x] >> (8 * b));
                }
            }
        }
        // Four bytes per entry, which is why source() divides the palette's size by 4 to get the
        // entry count.
        for (const Rgb& c : palette) {
            palette_.insert(palette_.end(), {c.blue, c.green, c.red, 0});
        }
    }

    // The result points into this image's own vectors, so the image has to outlive it. The method
    // is not const because the cutter rewrites pixels in place; pixel() shows the values it left.
    PatternSource source() {
        PatternSource s;
        // Images built without a palette pass null with a count of 0, as the direct color and raw
        // index tests do.
        s.palette = palette_.empty() ? nullptr : palette_.data();
        s.paletteCount = static_cast<std::int32_t>(palette_.size() / 4);
        s.width = width_;
        s.height = height_;
        if (topDown_) {
            // The last memory row is the bottom one here, and a negative step walks up from it.
            // For 6 rows of 2 bytes it starts at byte 10 and moves by -2, so the cutter sees the
            // same picture as from a bottom-up image.
            s.bottomRow = pixels_.data() + stride_ * (height_ - 1);
            s.rowStep = -static_cast<std::ptrdiff_t>(stride_);
        } else {
            s.bottomRow = pixels_.data();
            s.rowStep = static_cast<std::ptrdiff_t>(stride_);
        }
        return s;
    }

    // The 8-bit pixel value at column x of the row `y` from the top.
    std::uint8_t pixel(std::uint32_t x, std::uint32_t y) const {
        // Uses the constructor's row mapping, but x is a plain byte offset, so the result is a
        // pixel only in 8-bit images. After a cut with registered colors it is the archive index.
        const std::size_t memoryRow = topDown_ ? y : height_ - 1 - y;
        return pixels_[memoryRow * stride_ + x];
    }

private:
    bool topDown_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> palette_;
};

// The outer vector holds the rows, so the arguments swap places here: filledRows(64, 32, 0) is 32
// rows of 64 values.
std::vector<std::vector<std::uint32_t>> filledRows(std::uint32_t width, std::uint32_t height, std::uint32_t value) {
    return std::vector<std::vector<std::uint32_t>>(height, std::vector<std::uint32_t>(width, value));
}

// One record read back through the archive loader: its head fields, the head bytes
// past the fixed ones, and the stored rows.
struct Record {
    // Counts the head without its own two bytes: a stored 18 means that the rows start 20 bytes
    // into the record.
    std::uint32_t headerSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The same for each row of the record; shorter rows are padded with zeros to the length of the
    // longest.
    std::uint32_t linebytes = 0;
    // 0xFFFF stands for no transparent value; direct color keeps just the low 16 bits of its key
    // here.
    std::uint32_t tcolor = 0;
    std::uint32_t offsetX = 0;  // the 16-bit fields as stored
    std::uint32_t offsetY = 0;
    std::uint32_t divHeight = 0;
    Bytes extra;              // name block and depth bytes
    std::vector<Bytes> rows;  // stored rows, bottom row first
};

// Where the loader found one pattern's record in `archive`, as a Record.
Record recordOf(const ZemPatternInfo& info, const Bytes& archive) {
    // The info must come from these same archive bytes, because its offsets are used as positions
    // in them without a further check. The bytes are copied, so the Record stays valid after the
    // archive is closed.
    Record r;
    r.headerSize = info.headerSize;
    r.width = info.width;
    r.height = info.height;
    r.linebytes = info.linebytes;
    r.tcolor = info.tcolor;
    // The cast gives back the bits as stored: an offset of -3 becomes 0xFFFD, which the tests
    // compare with.
    r.offsetX = static_cast<std::uint16_t>(info.offsetX);
    r.offsetY = static_cast<std::uint16_t>(info.offsetY);
    r.divHeight = info.divHeight;
    const auto at = [&](std::uint64_t offset) { return archive.begin() + static_cast<std::ptrdiff_t>(offset); };
    constexpr std::uint64_t kFixedHead = 16;  // headerSize and the seven fields of the long form
    // A short head ends at byte 12, before the 16 fixed bytes of the long form. Without this test
    // the range below would end before it begins.
    if (info.form != ZEM_FORM_SHORT) {
        // With a headerSize of 18 this copies bytes 16 to 19 of the record, for example 04 41 42
        // 00 for the name "AB".
        r.extra.assign(at(info.recordOffset + kFixedHead), at(info.recordOffset + 2 + info.headerSize));
    }
    // The rows follow the head directly: the two size bytes come first and are not part of
    // headerSize.
    std::uint64_t row = info.recordOffset + 2 + info.headerSize;
    for (std::uint32_t y = 0; y < info.height; ++y, row += info.linebytes) {
        r.rows.emplace_back(at(row), at(row + info.linebytes));
    }
    return r;
}

// Every record of a whole archive, opened and checked by the archive loader.
std::vector<Record> loadRecords(const Bytes& archive) {
    // The archive's bytes serve twice: the loader checks them and reports offsets, and recordOf
    // copies the fields and rows found at those offsets.
    std::vector<Record> out;
    ZemArchive* opened = nullptr;
    ZemDiagnostic diagnostic{};
    const ZemError error = zemOpenMemory(archive.data(), archive.size(), &opened, &diagnostic);
    EXPECT_EQ(error, ZEM_OK) << zemErrorName(error);
    // EXPECT_EQ lets the function go on, so it has to leave by itself before using a handle that
    // was not opened. The caller then sees an empty list and fails on its count.
    if (error != ZEM_OK) {
        return out;
    }
    for (std::uint32_t n = 0; n < zemPatternCount(opened); ++n) {
        ZemPatternInfo info{};
        EXPECT_EQ(zemPatternInfo(opened, n, &info), ZEM_OK);
        out.push_back(recordOf(info, archive));
    }
    zemClose(opened);
    return out;
}

// A run as the driver sets it up: archive with its provisional header and palette,
// reserved colors blanked, messages gathered in a string.
class CutterRun {
public:
    // path_ can be built from dir_ only because dir_ is declared before it. The header goes out
    // with a pattern count of 0, which parsedRecords() replaces in its copy of the file.
    CutterRun() : path_((dir_ / "OUT.ZEM").string()) {
        run.archive = BinaryWriter(File::create(path_));
        writeHeaderAndPalette(run.archive, run.counters.patternTotal, run.registry);
        // Comes after the palette has been handed to the archive and before the first cut, so
        // images meet a registry with its reserved colors already blanked.
        run.registry.blankReservedColors();
    }

    // Returns whether the cut succeeded and leaves the messages in `messages`. All cuts of a test
    // come before its first read back, since records(), parsedRecords() and archiveSize() finish
    // the archive.
    bool cut(TestImage& image, const CellGeometry& geometry, const TransparentKey& key, bool halftone = false,
             bool rawIndex = false, std::int32_t bitsPerPixel = 8, std::string_view name = "",
             std::int32_t sequence = 0) {
        // As the driver does: the progress lines follow the first image of a file.
        PatternSource source = image.source();
        ImageParams params;
        params.geometry = geometry;
        params.key = key;
        params.halftone = halftone;
        params.rawIndex = rawIndex;
        params.bitsPerPixel = bitsPerPixel;
        // Some tests start the counter at a value such as 12 or 65533, so just the growth during
        // this call says how many patterns were written.
        const std::int32_t before = run.counters.patternTotal;
        CutContext context = run.context();
        CutSummary summary;
        const Status status = cutPatterns(context, source, params, name, summary);
        // Runs for success as well as failure; a failed cut leaves its abort line here, and a
        // successful one adds no text.
        run.messages.report(status);
        // A failed cut prints no progress, and neither does a later image of the same file, whose
        // sequence is above 0.
        if (status && sequence == 0) {
            writeImageProgress(context, summary);
        }
        patternsCut_ += run.counters.patternTotal - before;
        return status.ok();
    }

    // Whatever the cutter appended in a test must read back through the archive
    // loader as exactly the records of the patterns it counted.
    ~CutterRun() {
        // The archive may already have been finished by a read back, so finish() is called a
        // second time in many tests and has to bear that.
        run.archive.finish();
        const Bytes all = test::readBytes(path_);
        // With a shorter file the iterator below would lie past the end, so the check is left out
        // in that case.
        if (all.size() >= kFirstRecordOffset) {
            EXPECT_TRUE(test::soundRecords(Bytes(all.begin() + kFirstRecordOffset, all.end()),
                                           static_cast<std::uint32_t>(patternsCut_)));
        }
    }
    // writer_ holds a pointer to this object's messages, and the object checks its own file when
    // it ends; a copy would write to the wrong string and check the same file twice.
    CutterRun(const CutterRun&) = delete;
    CutterRun& operator=(const CutterRun&) = delete;

    // Everything after the header and palette.
    Bytes records() {
        // Finishing first brings buffered bytes into the file; reading before that could miss the
        // last records.
        run.archive.finish();
        const Bytes all = test::readBytes(path_);
        EXPECT_GE(all.size(), kFirstRecordOffset);
        return Bytes(all.begin() + kFirstRecordOffset, all.end());
    }
    // The records appended through cut(), read back by the archive loader; the header
    // counts them as the run's end would.
    std::vector<Record> parsedRecords() {
        // The header in the file still carries the count from before the first cut, and the loader
        // goes by that count. The true one is patched into the copy in memory, while the file
        // stays as the cutter left it.
        run.archive.finish();
        Bytes all = test::readBytes(path_);
        EXPECT_GE(all.size(), kFirstRecordOffset);
        if (all.size() < kFirstRecordOffset) {
            return {};
        }
        // The count is stored low byte first in bytes 6 and 7: 300 patterns would be 0x2C, 0x01.
        // patternsCut_ is used because patternTotal may have been preset by the test.
        all[6] = static_cast<std::uint8_t>(patternsCut_);
        all[7] = static_cast<std::uint8_t>(patternsCut_ >> 8);
        return loadRecords(all);
    }
    // Includes the header and palette; a caller comparing with recordBytesTotal subtracts
    // kFirstRecordOffset.
    std::uint64_t archiveSize() {
        run.archive.finish();
        return test::readBytes(path_).size();
    }

    // Declared ahead of writer_, which is given its address, so it exists before the first message
    // and outlives the writer.
    std::string messages;

private:
    test::TempDir dir_;
    std::string path_;
    TextWriter writer_{&messages};
    std::int32_t patternsCut_ = 0;  // patterns appended through cut()

public:
    // Declared last because it is built on writer_. It is therefore also destroyed first, before
    // the temporary folder that holds its archive.
    test::CutParts run{writer_};
};

// Leaves byColor and color at their defaults, so in a direct color record the key color bytes come
// out as zeros.
TransparentKey keyIndex(std::int32_t index) {
    TransparentKey key;
    key.index = index;
    return key;
}

// The index stays at its default: an indexed image has it found through the palette, while the
// 24-bit test sets it by hand next to the color.
TransparentKey keyColor(Rgb color) {
    TransparentKey key;
    key.byColor = true;
    key.color = {color.blue, color.green, color.red, 0};
    return key;
}

// A size of 0 takes the whole image in that direction: cells(2, 0) on a 4 x 2 image gives two
// cells of 2 x 2.
CellGeometry cells(std::uint32_t width, std::uint32_t height) {
    CellGeometry g;
    g.cellWidth = width;
    g.cellHeight = height;
    return g;
}

// Reads a 16-bit field, low byte first; at() throws if the field reaches past the end, so a
// cut-off row fails the test.
std::uint32_t word(const Bytes& b, std::size_t at) {
    return b.at(at) | std::uint32_t{b.at(at + 1)} << 8;
}

// Follows a stored row's segments and returns its pixel bytes, skipped bytes as `skip`.
Bytes decodeRow(const Bytes& row, std::uint32_t rowBytes, std::uint8_t skip = 0xAA) {
    // A segment is a count of bytes to skip, a count of stored bytes, then those bytes padded to a
    // multiple of 4. Both counts and rowBytes are in bytes, so a 24-bit row of 2 pixels has 6. For
    // 01 00 02 00 05 05 00 00 the result is AA 05 05.
    Bytes out;
    std::size_t at = 0;
    // Stops once the row is complete, so the zeros that pad a short row up to linebytes are not
    // read as further segments.
    while (out.size() < rowBytes) {
        const std::uint32_t transparent = word(row, at);
        const std::uint32_t opaque = word(row, at + 2);
        at += 4;
        out.insert(out.end(), transparent, skip);
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(at),
                   row.begin() + static_cast<std::ptrdiff_t>(at + opaque));
        // Five stored bytes take up eight: the padding is stepped over here but was not copied
        // above.
        at += (opaque + 3) & ~3u;
        // Two zero counts add nothing to the output, so without this exit the loop could go on
        // through the row's zero padding until word() throws.
        if (transparent + opaque == 0) {
            ADD_FAILURE() << "empty segment";
            break;
        }
    }
    // The loop ends at or past the wanted length; a segment that runs over the row's edge is
    // caught by this comparison.
    EXPECT_EQ(out.size(), rowBytes);
    return out;
}

std::string sjisFormat(const char* format, int value) {
    return formatText(format, value);
}

// ---- the two worked records ----------------------------------------------------------

TEST(PatternCutterRecords, RunCodedWorkedExampleByteForByte) {
    // The head takes 2 + 18 = 20 bytes. The bottom row 7 0 0 7 is skip 0, store 1, then skip 2,
    // store 1: 16 bytes. The top row 0 5 5 0 needs 12 and gets 4 zeros to match. Together 20 + 2 *
    // 16 = 52 bytes.
    const Bytes expected = {
        0x12, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,  // head
        0x04, 0x41, 0x42, 0x00,                                                                          // name
        0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00,  // bottom
        0x01, 0x00, 0x02, 0x00, 0x05, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // top
    };
    // Raw indices, and the fixed colors that the registry maps to the same indices.
    for (const bool rawIndex : {true, false}) {
        SCOPED_TRACE(rawIndex ? "raw indices" : "registered colors");
        CutterRun r;
        TestImage image({{0, 5, 5, 0}, {7, 0, 0, 7}}, 8, kSystemColors);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(0), false, rawIndex, 8, "AB"));
        EXPECT_EQ(r.records(), expected);
        EXPECT_EQ(r.run.counters.patternTotal, 1);
        EXPECT_EQ(r.run.counters.recordBytesTotal, 52);
        // Still the 21 colors that an unused registry counts: the fixed colors were found, none
        // was added.
        EXPECT_EQ(r.run.registry.count(), 21);
    }
}

TEST(PatternCutterRecords, ShortFormWorkedExampleByteForByte) {
    // Without a name, offsets or a division height of its own, the record needs just the short
    // head: 2 + 10 bytes, and one row of 4 + 3 bytes padded to 8, makes 20.
    const Bytes expected = {0x0A, 0x00, 0x03, 0x00, 0x01, 0x00, 0x08, 0x00, 0xFF, 0xFF,
                            0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x03, 0x04, 0x06, 0x00};
    for (const bool rawIndex : {true, false}) {
        SCOPED_TRACE(rawIndex ? "raw indices" : "registered colors");
        CutterRun r;
        TestImage image({{3, 4, 6}}, 8, kSystemColors);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(kNoTransparentIndex), false, rawIndex));
        EXPECT_EQ(r.records(), expected);
        EXPECT_EQ(r.run.counters.recordBytesTotal, 20);
    }
}

// ---- grid ------------------------------------------------------------------------------

struct GridCase {
    const char* label;
    CellGeometry geometry;
    std::uint32_t cellWidth;
    std::vector<std::uint32_t> firstColumns;
};

// All cases cut the same 100 columns. Width 32 fits three times and leaves 4 columns unused. With
// a gap of 4 a third cell would cover columns 72 to 103, so there are two. Three divisions give
// 100 / 3 = 33 columns each.
TEST(PatternCutterGrid, CellsAcrossFollowWidthGapAndDivisions) {
    CellGeometry width32 = cells(32, 0);
    CellGeometry width32gap4 = cells(32, 0);
    width32gap4.gapX = 4;
    CellGeometry thirds;
    thirds.divisionsX = 3;
    const std::vector<GridCase> cases = {
        {"cell 32, gap 0", width32, 32, {0, 32, 64}},
        {"cell 32, gap 4", width32gap4, 32, {0, 36}},
        {"three divisions", thirds, 33, {0, 33, 66}},
    };
    // Each pixel holds its own column number, so a decoded row tells directly where its cell was
    // cut.
    std::vector<std::uint32_t> columns(100);
    for (std::uint32_t x = 0; x < 100; ++x) {
        columns[x] = x;
    }
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.label);
        CutterRun r;
        TestImage image({columns}, 8);
        ASSERT_TRUE(r.cut(image, c.geometry, keyIndex(kNoTransparentIndex), false, true));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), c.firstColumns.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].width, c.cellWidth);
            Bytes wanted;
            for (std::uint32_t x = 0; x < c.cellWidth; ++x) {
                wanted.push_back(static_cast<std::uint8_t>(c.firstColumns[i] + x));
            }
            EXPECT_EQ(decodeRow(records[i].rows[0], c.cellWidth), wanted);
        }
        EXPECT_EQ(r.run.counters.patternTotal, static_cast<std::int32_t>(c.firstColumns.size()));
    }
}

TEST(PatternCutterGrid, TopRowOfCellsFirstRowsStoredBottomUp) {
    // Pixel value = 10 * row from the top + column; cell rows of 2 with a gap of 1
    // fit twice into 6 rows: rows 0-1 and 3-4; row 2 and 5 are unused.
    std::vector<std::vector<std::uint32_t>> rows;
    // The values name their place: 31 is row 3, column 1. This shows both the order of the cells
    // and the order of the rows within a record.
    for (std::uint32_t y = 0; y < 6; ++y) {
        rows.push_back({10 * y, 10 * y + 1});
    }
    CellGeometry geometry = cells(2, 2);
    geometry.gapY = 1;
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down source" : "bottom-up source");
        CutterRun r;
        TestImage image(rows, 8, {}, topDown);
        ASSERT_TRUE(r.cut(image, geometry, keyIndex(kNoTransparentIndex), false, true));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 2U);
        // The first record is the upper cell, yet its first stored row is image row 1, the lower
        // of its two; row 0 follows.
        EXPECT_EQ(decodeRow(records[0].rows[0], 2), (Bytes{10, 11}));
        EXPECT_EQ(decodeRow(records[0].rows[1], 2), (Bytes{0, 1}));
        EXPECT_EQ(decodeRow(records[1].rows[0], 2), (Bytes{40, 41}));
        EXPECT_EQ(decodeRow(records[1].rows[1], 2), (Bytes{30, 31}));
    }
}

TEST(PatternCutterGrid, CellLargerThanImageWritesNothingButItsSize) {
    // A cell that does not fit is no error: cut() succeeds, the size is still reported, and no
    // byte or count is added.
    CutterRun r;
    TestImage image(filledRows(4, 4, 1), 8);
    ASSERT_TRUE(r.cut(image, cells(200, 200), keyIndex(9), true));
    EXPECT_EQ(r.messages, "(200x200) ");
    EXPECT_TRUE(r.records().empty());
    EXPECT_EQ(r.run.counters.patternTotal, 0);
    EXPECT_EQ(r.run.counters.recordBytesTotal, 0);
}

TEST(PatternCutterGrid, CellOfZeroSizeCutsNothingAndSaysSo) {
    // Three divisions of a 2-pixel-wide image give cells 0 pixels wide.
    CellGeometry geometry;
    // The integer division 2 / 3 gives 0. The note comes before the size in the messages, and the
    // cut still succeeds.
    geometry.divisionsX = 3;
    CutterRun r;
    TestImage image(filledRows(2, 1, 1), 8);
    ASSERT_TRUE(r.cut(image, geometry, keyIndex(9), true));
    EXPECT_EQ(r.messages, std::string(sjisText(msg::EmptyCellNote)) + "(0x1) ");
    EXPECT_TRUE(r.records().empty());
    EXPECT_EQ(r.run.counters.patternTotal, 0);
}

struct DivCase {
    // The image is 16 rows high throughout. A request of 0 means the full height, and one above 16
    // is lowered to it. A request of 5 is kept although 16 % 5 = 1 row is left over, which the
    // note reports.
    std::uint32_t requested;
    std::uint32_t stored;
    // A division height equal to the cell height fits the short head of 10 bytes; a different one
    // has to be stored and needs the long head of 14.
    std::uint32_t headerSize;
    std::string note;
};

TEST(PatternCutterGrid, DivisionHeightIsCorrectedOrReported) {
    const std::vector<DivCase> cases = {
        {0, 16, 10, ""},
        {16, 16, 10, ""},
        {20, 16, 10, sjisFormat(sjisText(msg::DivCorrected), 20)},
        {5, 5, 14, sjisFormat(sjisText(msg::DivRemainder), 1)},
        {8, 8, 14, ""},
    };
    for (const DivCase& c : cases) {
        SCOPED_TRACE(c.requested);
        CutterRun r;
        // Verbosity 0 silences the progress text but not the notes, so the messages can be
        // compared with the note alone.
        r.run.messages.setVerbosity(0);
        TestImage image(filledRows(4, 16, 1), 8);
        CellGeometry geometry;
        geometry.divHeight = c.requested;
        ASSERT_TRUE(r.cut(image, geometry, keyIndex(kNoTransparentIndex), true));
        EXPECT_EQ(r.messages, c.note);
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].headerSize, c.headerSize);
        EXPECT_EQ(records[0].divHeight, c.stored);
    }
}

TEST(PatternCutterGrid, ZeroCellHeightWithZeroDivisionHeightNeedsNoRemainder) {
    CellGeometry geometry;
    // Both the cell height and the division height are 0 at this point, so taking the remainder of
    // the two would divide by zero.
    geometry.divisionsY = 5;  // 2 rows / 5 = cells 0 rows high
    CutterRun r;
    TestImage image(filledRows(2, 2, 1), 8);
    ASSERT_TRUE(r.cut(image, geometry, keyIndex(9), true));
    EXPECT_EQ(r.messages, std::string(sjisText(msg::EmptyCellNote)) + "(2x0) ");
}

// ---- row encoding -----------------------------------------------------------------------

struct RowCase {
    const char* label;
    std::vector<std::vector<std::uint32_t>> rows;  // top row first
    // The length of the longest row, which all rows are padded to: for 1 0 1 0 the segments take 8
    // + 8 + 4 = 20 bytes.
    std::uint32_t linebytes;
    std::vector<Bytes> stored;  // bottom row first
};

TEST(PatternCutterRows, RunCodingOfTypicalRows) {
    const std::vector<RowCase> cases = {
        {"all transparent row",
         {{0, 0, 0, 0}, {1, 2, 3, 4}},
         8,
         {{0x00, 0x00, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04}, {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}},
        {"alternating row", {{1, 0, 1, 0}}, 20, {{0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
                                                  0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}}},
        {"transparent ends",
         {{0, 1, 2, 3, 4, 0}},
         12,
         {{0x01, 0x00, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04, 0x01, 0x00, 0x00, 0x00}}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.label);
        CutterRun r;
        TestImage image(c.rows, 8);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(0), false, true));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].linebytes, c.linebytes);
        EXPECT_EQ(records[0].tcolor, 0U);
        EXPECT_EQ(records[0].rows, c.stored);
    }
}

// A cell that can have more segments than the cutter keeps (here 551 per row times
// 480 rows) is measured and then scanned again row by row: its rows still decode to
// the image and the widest one fills linebytes exactly.
TEST(PatternCutterRows, CellBeyondTheKeptDescriptorsIsRescanned) {
    // With single opaque pixels, 1100 columns make 550 pairs; the last transparent pixel needs one
    // more segment, hence 551.
    constexpr std::uint32_t kWidth = 1100;
    constexpr std::uint32_t kHeight = 480;
    std::vector<std::vector<std::uint32_t>> rows(kHeight, std::vector<std::uint32_t>(kWidth, 0));
    std::uint32_t widestRow = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        // Row y: opaque runs of (y % 5) + 1 pixels, each closed by one transparent pixel.
        const std::uint32_t run = y % 5 + 1;
        // Adds up the row's expected length apart from the cutter. Runs of 1 give 550 * 8 + 4 =
        // 4404 bytes, the longest of the five patterns; runs of 2 end on an opaque run and give
        // 367 * 8 = 2936.
        std::uint32_t stored = 0;
        std::uint32_t x = 0;
        while (x < kWidth) {
            const std::uint32_t opaque = std::min(run, kWidth - x);
            for (std::uint32_t k = 0; k < opaque; ++k) {
                // The values stay within 1 to 200 and so are never the transparent index 0. Adding
                // y makes neighboring rows differ, so a row read from the wrong place would be
                // noticed.
                rows[y][x + k] = 1 + (x + k + y) % 200;
            }
            stored += 4 + ((opaque + 3) & ~3U);
            x += opaque + 1;
            // x stops exactly at the width only when the last pixel was the transparent one; an
            // opaque run that reaches the edge leaves x one higher.
            if (x == kWidth) {
                stored += 4;  // a last segment of just the transparent pixel
            }
        }
        widestRow = std::max(widestRow, stored);
    }
    CutterRun r;
    TestImage image(rows, 8);
    ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(0), false, true));
    const std::vector<Record> records = r.parsedRecords();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].linebytes, widestRow);
    ASSERT_EQ(records[0].rows.size(), kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        // Stored bottom row first; the image rows above are listed top row first.
        const std::vector<std::uint32_t>& want = rows[kHeight - 1 - y];
        // Skipped bytes are filled with 0, the transparent index itself, so the decoded row can be
        // compared with the whole image row.
        const Bytes decoded = decodeRow(records[0].rows[y], kWidth, 0);
        ASSERT_EQ(decoded, Bytes(want.begin(), want.end())) << "row " << y;
    }
}

TEST(PatternCutterRows, PlainAndRunCodedCellsShareTheTransparentIndex) {
    // The cells are 0 1 1, 1 2 2 and 2 2 2. Just the first has a transparent pixel, but the key is
    // used somewhere in the image and so all three records keep it.
    CutterRun r;
    TestImage image({{0, 1, 1, 1, 2, 2, 2, 2, 2}}, 8);
    ASSERT_TRUE(r.cut(image, cells(3, 0), keyIndex(0), false, true));
    const std::vector<Record> records = r.parsedRecords();
    ASSERT_EQ(records.size(), 3U);
    // Run-coded: skip 1, store 2.
    EXPECT_EQ(records[0].rows[0], (Bytes{0x01, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00, 0x00}));
    // Plain: one segment of 3 bytes.
    EXPECT_EQ(records[1].rows[0], (Bytes{0x00, 0x00, 0x03, 0x00, 0x01, 0x02, 0x02, 0x00}));
    for (const Record& record : records) {
        EXPECT_EQ(record.tcolor, 0U);
        EXPECT_EQ(record.linebytes, 8U);
    }
}

TEST(PatternCutterRows, HalftoneKeepsAnUnusedTransparentIndex) {
    // No pixel has the value 9, yet the records keep it as their key. Without halftone such a key
    // is replaced by 0xFFFF, as the next test shows.
    CutterRun r;
    TestImage image(filledRows(4, 2, 20), 8);
    ASSERT_TRUE(r.cut(image, cells(2, 0), keyIndex(9), true));
    const std::vector<Record> records = r.parsedRecords();
    ASSERT_EQ(records.size(), 2U);
    for (const Record& record : records) {
        EXPECT_EQ(record.tcolor, 9U);
        EXPECT_EQ(record.rows[0], (Bytes{0x00, 0x00, 0x02, 0x00, 20, 20, 0x00, 0x00}));
    }
    // The number is that of the last pattern, counted from 0: two patterns written from a total of
    // 0 end at 1.
    EXPECT_EQ(r.messages, "..#1(2x2) ");
}

TEST(PatternCutterRows, UnusedTransparentIndexIsDroppedWithoutHalftone) {
    CutterRun r;
    TestImage image({{1, 2}}, 8);
    ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(7), false, true));
    const std::vector<Record> records = r.parsedRecords();
    ASSERT_EQ(records.size(), 1U);
    // Dropping the key has no effect on the head size: the short form has a field for it either
    // way.
    EXPECT_EQ(records[0].tcolor, 0xFFFFU);
    EXPECT_EQ(records[0].headerSize, 10U);
}

// ---- color remap ------------------------------------------------------------------------

TEST(PatternCutterColors, KeyByColorJoinsEqualEntries) {
    // Entries 1 and 3 share the key color. Registering sends both to index 10, so both become
    // transparent; raw indices keep them apart.
    const Rgb key{10, 20, 30};
    const std::vector<Rgb> palette = {{0, 0, 0}, key, {200, 200, 200}, key};
    {
        SCOPED_TRACE("registered colors");
        CutterRun r;
        TestImage image({{1, 2, 3, 0}}, 8, palette);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyColor(key)));
        // (10,20,30) asks for index 1, which is taken: it gets 10; (200,200,200) gets 11.
        EXPECT_EQ(image.pixel(0, 0), 10);
        EXPECT_EQ(image.pixel(1, 0), 11);
        EXPECT_EQ(image.pixel(2, 0), 10);
        EXPECT_EQ(image.pixel(3, 0), 0);
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].tcolor, 10U);
        // The rewritten pixels are 10 11 10 0, which gives skip 1, store 0B, skip 1, store 00. The
        // stored 00 is opaque black, since the key is now 10.
        EXPECT_EQ(records[0].rows[0], (Bytes{0x01, 0x00, 0x01, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                             0x00, 0x00, 0x00, 0x00}));
        // Two colors were new, (10,20,30) and (200,200,200), which takes the registry from 21 to
        // 23.
        EXPECT_EQ(r.messages, "(4x1) " + formatText(sjisText(msg::ColorSummary), 4, 2, 23));
    }
    {
        SCOPED_TRACE("raw indices");
        CutterRun r;
        TestImage image({{1, 2, 3, 0}}, 8, palette);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyColor(key), false, true));
        EXPECT_EQ(image.pixel(2, 0), 3);
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].tcolor, 1U);
        // Only the first entry of the key color, index 1, is transparent here; the equal entry 3
        // is stored as an ordinary pixel.
        EXPECT_EQ(records[0].rows[0], (Bytes{0x01, 0x00, 0x03, 0x00, 0x02, 0x03, 0x00, 0x00}));
        EXPECT_EQ(r.run.registry.count(), 21);
        EXPECT_EQ(r.messages, "(4x1) " + formatText(sjisText(msg::ColorSummary), 4, 0, 21));
    }
}

TEST(PatternCutterColors, TransparentIndexTakesItsNewIndex) {
    // Entry 1 is transparent; its color lands on archive index 10.
    CutterRun r;
    // Entry 2 has the fixed color (128,0,0), so its pixel is stored as 1, the old number of the
    // transparent entry. The key must move to 10 together with its pixels, or this opaque pixel
    // would turn transparent.
    TestImage image({{1, 2}}, 8, {{0, 0, 0}, {10, 20, 30}, {128, 0, 0}});
    ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(1)));
    const std::vector<Record> records = r.parsedRecords();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].tcolor, 10U);
    EXPECT_EQ(records[0].rows[0], (Bytes{0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}));
}

TEST(PatternCutterColors, ValuesBeyondThePaletteHaveNoColor) {
    const std::vector<Rgb> palette = {{0, 0, 0}, {128, 0, 0}};
    struct Case {
        bool rawIndex;
        Bytes pixels;
    };
    // The palette has two entries, so the value 5 has no color. The remap turns it into 0, while
    // raw indices store it untouched.
    for (const Case& c : {Case{false, {0, 1}}, Case{true, {5, 1}}}) {
        SCOPED_TRACE(c.rawIndex);
        CutterRun r;
        TestImage image({{5, 1}}, 8, palette);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(kNoTransparentIndex), false, c.rawIndex));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(decodeRow(records[0].rows[0], 2), c.pixels);
        // Of the two pixel values only 1 has a palette entry, so one color is counted and none is
        // added to the 21.
        EXPECT_EQ(r.messages, "(2x1) " + formatText(sjisText(msg::ColorSummary), 1, 0, 21));
    }
}

TEST(PatternCutterColors, TransparentValueBeyondThePaletteIsDroppedWhenItTurnsBlack) {
    const std::vector<Rgb> palette = {{0, 0, 0}, {128, 0, 0}};
    struct Case {
        bool rawIndex;
        std::uint32_t tcolor;
    };
    // After the remap the pixel 5 is 0, the same as real black. Keeping a key there would make
    // black pixels transparent, so the record has none; with raw indices the value stays 5 and so
    // does the key.
    for (const Case& c : {Case{false, 0xFFFF}, Case{true, 5}}) {
        SCOPED_TRACE(c.rawIndex);
        CutterRun r;
        TestImage image({{5, 1}}, 8, palette);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(5), false, c.rawIndex));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].tcolor, c.tcolor);
    }
}

// ---- direct color -------------------------------------------------------------------------

TEST(PatternCutterDirectColor, TwentyFourBitRecordCarriesDepthAndKeyColor) {
    // Its first and last bytes are equal, so the color reads the same in either byte order.
    const std::uint32_t magenta = 0xFF00FF;  // red 255, green 0, blue 255
    TransparentKey key = keyColor({255, 0, 255});
    struct Case {
        const char* label;
        std::int32_t index;
        Bytes expected;
    };
    // Skips are counted in bytes: one transparent 24-bit pixel is a skip of 3. The tcolor field
    // holds the low 16 bits, 0x00FF, and the full key color follows the depth byte. That color is
    // stored even when no pixel is transparent and tcolor is 0xFFFF.
    const std::vector<Case> cases = {
        {"color present",
         static_cast<std::int32_t>(magenta),
         {0x16, 0x00, 0x02, 0x00, 0x01, 0x00, 0x08, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
          0x04, 0x53, 0x00, 0x00, 0x18, 0xFF, 0x00, 0xFF, 0x03, 0x00, 0x03, 0x00, 0x03, 0x02, 0x01, 0x00}},
        {"color absent", kNoTransparentIndex, {0x16, 0x00, 0x02, 0x00, 0x01, 0x00, 0x0C, 0x00, 0xFF, 0xFF, 0x00, 0x00,
                                               0x00, 0x00, 0x01, 0x00, 0x04, 0x53, 0x00, 0x00, 0x18, 0xFF, 0x00, 0xFF,
                                               0x00, 0x00, 0x06, 0x00, 0xFF, 0x00, 0xFF, 0x03, 0x02, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CutterRun r;
        TestImage image({{magenta, 0x010203}}, 24);
        // The index decides which pixels are skipped; the color set above only fills the last
        // bytes of the head.
        key.index = c.index;
        ASSERT_TRUE(r.cut(image, CellGeometry{}, key, false, false, 24, "S"));
        EXPECT_EQ(r.records(), c.expected);
        EXPECT_EQ(r.messages, "(2x1) ");  // no color summary: nothing was remapped
    }
}

TEST(PatternCutterDirectColor, EveryRecordCarriesTheNameBlockEvenWhenEmpty) {
    for (const char* name : {"", "SHIP"}) {
        SCOPED_TRACE(name);
        CutterRun r;
        TestImage image(filledRows(4, 1, 0x123456), 24);
        ASSERT_TRUE(r.cut(image, cells(2, 0), keyIndex(kNoTransparentIndex), false, false, 24, name));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 2U);
        // The first byte is the length of the whole block, itself included. The text ends in a
        // zero and is padded to a multiple of 4: "SHIP" needs 1 + 4 + 1 = 6 bytes and takes 8.
        const Bytes block = std::string(name).empty() ? Bytes{0x04, 0x00, 0x00, 0x00}
                                                      : Bytes{0x08, 'S', 'H', 'I', 'P', 0x00, 0x00, 0x00};
        for (const Record& record : records) {
            Bytes extra = block;
            extra.insert(extra.end(), {0x18, 0x00, 0x00, 0x00});
            EXPECT_EQ(record.extra, extra);
            // The 14 bytes of the long head after its size and the 4 depth bytes make 18, to which
            // the name block is added: 22 for an empty name.
            EXPECT_EQ(record.headerSize, 18U + block.size());
        }
    }
}

TEST(PatternCutterDirectColor, EightBitNameOnlyInTheFirstRecord) {
    CutterRun r;
    TestImage image(filledRows(4, 1, 3), 8);
    ASSERT_TRUE(r.cut(image, cells(2, 0), keyIndex(kNoTransparentIndex), false, true, 8, "AB"));
    const std::vector<Record> records = r.parsedRecords();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].extra, (Bytes{0x04, 'A', 'B', 0x00}));
    // Having no name, the second record falls back to the short head, unlike a direct color
    // record, which carries the block each time.
    EXPECT_EQ(records[1].headerSize, 10U);
}

TEST(PatternCutterDirectColor, SixteenAndThirtyTwoBitPixelsCompareWholeValues) {
    struct Case {
        std::int32_t bitsPerPixel;
        std::vector<std::uint32_t> pixels;
        std::int32_t key;
        // The field is 16 bits wide, so the 32-bit key 0x00FF00FF is stored as 0x00FF although the
        // pixels are compared in full.
        std::uint32_t tcolor;
        Bytes row;
    };
    const std::vector<Case> cases = {
        // 0x1F00 holds the key's bytes in the other order: not transparent.
        {16,
         {0x7C00, 0x001F, 0x1F00},
         0x001F,
         0x001F,
         {0x00, 0x00, 0x02, 0x00, 0x00, 0x7C, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x1F, 0x00, 0x00}},
        {16, {0x00F5, 0x0001}, kInitialTransparentIndex, 0x00F5, {0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {32, {0x00FF00FF, 0x00010203}, 0x00FF00FF, 0x00FF, {0x04, 0x00, 0x04, 0x00, 0x03, 0x02, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        CutterRun r;
        TestImage image({c.pixels}, c.bitsPerPixel);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(c.key), false, false, c.bitsPerPixel));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].tcolor, c.tcolor);
        EXPECT_EQ(records[0].extra,
                  (Bytes{0x04, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(c.bitsPerPixel), 0, 0, 0}));
        // In the first case 0x7C00 is stored, the key's two bytes are skipped and 0x1F00 is
        // stored, low byte first: segments of 0/2 and 2/2 bytes.
        EXPECT_EQ(records[0].rows[0], c.row);
    }
}

// ---- counters and progress ---------------------------------------------------------------

TEST(PatternCutterTotals, MemoryTotalIsTheArchiveSizeBeyondItsHead) {
    CutterRun r;
    r.run.messages.setVerbosity(0);
    // Cells of 2 x 1 cut this 4 x 3 image into two columns and three rows, six patterns; the
    // direct color image adds the seventh.
    TestImage indexed({{0, 5, 5, 0}, {7, 0, 0, 7}, {1, 1, 1, 1}}, 8, kSystemColors);
    ASSERT_TRUE(r.cut(indexed, cells(2, 1), keyIndex(0), false, false, 8, "NAME"));
    TestImage direct({{0xFF00FF, 1, 2}, {3, 0xFF00FF, 4}}, 24);
    CellGeometry offset;
    offset.offsetX = -3;
    ASSERT_TRUE(r.cut(direct, offset, keyIndex(0xFF00FF), false, false, 24, "D"));
    EXPECT_EQ(r.run.counters.patternTotal, 7);
    // Names, long heads and row padding all have to be in the counter, since it is compared with
    // the bytes really in the file.
    EXPECT_EQ(r.archiveSize() - kFirstRecordOffset, static_cast<std::uint64_t>(r.run.counters.recordBytesTotal));
}

struct ProgressCase {
    std::int32_t verbosity;
    std::int32_t sequence;
    std::string expected;
};

TEST(PatternCutterProgress, OutputAtEachVerbosity) {
    // The three palette entries are all used; black is already registered, so two are added and
    // the registry goes from 21 to 23.
    const std::string summary = formatText(sjisText(msg::ColorSummary), 3, 2, 23);
    // A plain row is 4 + 32 = 36 bytes and 32 of them make 1152; the head is not part of patsize.
    const std::string cellLine =
        "width(32,0) height(32/32,0) linebytes(36) patsize(1152), tcolor(FFFFFFFFh) offset(+0,+0)\n";
    const std::vector<ProgressCase> cases = {
        {0, 0, ""},
        {1, 0, "..#13(32x32) " + summary},
        {1, 1, ""},
        {2, 0, test::crlf(cellLine + cellLine) + summary},
        {2, 1, test::crlf(cellLine + cellLine)},
    };
    std::vector<std::vector<std::uint32_t>> rows = filledRows(64, 32, 0);
    // The values 1 and 2 sit in different cells, at columns 0 and 40, so the color count has to
    // cover the whole image and not one cell.
    rows[0][0] = 1;
    rows[5][40] = 2;
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.verbosity * 10 + c.sequence);
        CutterRun r;
        r.run.messages.setVerbosity(c.verbosity);
        // Stands for patterns of earlier images: the two written here become numbers 12 and 13,
        // and the progress line shows the 13.
        r.run.counters.patternTotal = 12;
        TestImage image(rows, 8, {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}});
        ASSERT_TRUE(r.cut(image, cells(32, 32), keyIndex(kNoTransparentIndex), false, false, 8, "SHIP", c.sequence));
        EXPECT_EQ(r.messages, c.expected);
        EXPECT_EQ(r.run.counters.patternTotal, 14);
    }
}

TEST(PatternCutterProgress, SinglePatternHasNoRange) {
    CutterRun r;
    TestImage image(filledRows(2, 2, 1), 8);
    ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(9), true));
    EXPECT_EQ(r.messages, "(2x2) ");
}

TEST(PatternCutterProgress, CellLineShowsTransparentIndexAndSignedOffsets) {
    CutterRun r;
    r.run.messages.setVerbosity(2);
    // The bottom row is plain and needs 8 bytes. The top row skips 1, stores 2 and skips 1, which
    // is 8 + 4 = 12, so linebytes is 12 and two rows make 24.
    TestImage image({{0, 1, 1, 0}, {1, 1, 1, 1}}, 8);
    CellGeometry geometry;
    geometry.offsetX = -3;
    geometry.offsetY = 4;
    ASSERT_TRUE(r.cut(image, geometry, keyIndex(0), true));
    EXPECT_EQ(r.messages,
              test::crlf("width(4,0) height(2/2,0) linebytes(12) patsize(24), tcolor(00000000h) offset(-3,+4)\n"));
    const std::vector<Record> records = r.parsedRecords();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].headerSize, 14U);
    EXPECT_EQ(records[0].offsetX, 0xFFFDU);
    EXPECT_EQ(records[0].offsetY, 4U);
}

// ---- limits of the format -----------------------------------------------------------------

TEST(PatternCutterLimits, PatternTotalStopsAt65535) {
    struct Case {
        std::int32_t before;
        bool fits;
    };
    // The image gives two patterns: 65533 + 2 is exactly the largest count of a 16-bit field,
    // 65534 + 2 is one more.
    for (const Case& c : {Case{65533, true}, Case{65534, false}}) {
        SCOPED_TRACE(c.before);
        CutterRun r;
        r.run.messages.setVerbosity(0);
        r.run.counters.patternTotal = c.before;
        TestImage image(filledRows(4, 1, 1), 8);
        EXPECT_EQ(r.cut(image, cells(2, 0), keyIndex(9), true), c.fits);
        if (c.fits) {
            EXPECT_EQ(r.run.counters.patternTotal, 65535);
            EXPECT_EQ(r.messages, "");
        } else {
            // Not even the first of the two patterns is written, though it alone would have
            // fitted.
            EXPECT_EQ(r.run.counters.patternTotal, 65534);
            EXPECT_EQ(r.messages, abortLine(msg::TooManyPatterns));
            EXPECT_TRUE(r.records().empty());
        }
    }
}

TEST(PatternCutterLimits, CellsAndRowsBeyondSixteenBitsAreRejected) {
    struct Case {
        const char* label;
        std::uint32_t width;
        std::uint32_t height;
        std::int32_t bitsPerPixel;
        bool fits;
    };
    // A plain row takes 4 bytes plus its pixels rounded up to 4, and linebytes must not pass
    // 65535. So a width of 65535 fails although the width field itself could hold it, and 16384
    // pixels of 32 bits fail through their 65536 bytes.
    const std::vector<Case> cases = {
        {"width 65535", 65535, 1, 8, false},  // plain linebytes 65540
        {"width 65528", 65528, 1, 8, true},   // plain linebytes 65532
        {"width 65536", 65536, 1, 8, false}, {"height 65536", 1, 65536, 8, false},
        {"height 65535", 1, 65535, 8, true}, {"32-bit row of 65536 bytes", 16384, 1, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CutterRun r;
        r.run.messages.setVerbosity(0);
        TestImage image(filledRows(c.width, c.height, 1), c.bitsPerPixel);
        EXPECT_EQ(r.cut(image, CellGeometry{}, keyIndex(kNoTransparentIndex), true, false, c.bitsPerPixel), c.fits);
        if (c.fits) {
            EXPECT_EQ(r.run.counters.patternTotal, 1);
        } else {
            EXPECT_EQ(r.messages, abortLine(msg::PatternTooLarge));
            EXPECT_TRUE(r.records().empty());
            EXPECT_EQ(r.run.counters.patternTotal, 0);
            EXPECT_EQ(r.run.counters.recordBytesTotal, 0);
        }
    }
}

// What the image's size decides is checked before the palette remap: a rejected image
// registers none of its colors.
TEST(PatternCutterLimits, RejectedImageRegistersNoColors) {
    const std::vector<Rgb> palette = {{10, 20, 30}, {40, 50, 60}};
    struct Case {
        const char* label;
        std::int32_t before;
        std::uint32_t width;
        MessageId failure;
    };
    for (const Case& c : {Case{"too many patterns", 65535, 2, msg::TooManyPatterns},
                          Case{"pattern too large", 0, 65536, msg::PatternTooLarge}}) {
        SCOPED_TRACE(c.label);
        CutterRun r;
        r.run.messages.setVerbosity(0);
        r.run.counters.patternTotal = c.before;
        const std::int32_t colorsBefore = r.run.registry.count();
        std::vector<std::uint32_t> row(c.width, 0);
        // Uses the second palette entry as well, so a remap that came too early would have two new
        // colors to register.
        row[1] = 1;
        TestImage image({row}, 8, palette);
        EXPECT_FALSE(r.cut(image, CellGeometry{}, keyIndex(kNoTransparentIndex)));
        EXPECT_EQ(r.messages, abortLine(c.failure));
        EXPECT_EQ(r.run.registry.count(), colorsBefore);
    }
}

// The check before writing scans the pixels as the archive stores them: here two
// palette entries of the key color, 3 among them, become transparent only once the
// pixels are rewritten to archive indices.
TEST(PatternCutterLimits, RowsTooLongOnlyAfterTheRewriteAreRejected) {
    const Rgb key{10, 20, 30};
    const std::vector<Rgb> palette = {{0, 0, 0}, key, {200, 200, 200}, key};
    // The values alternate 3, 2 and never use entry 1, the first of the key color, so before the
    // rewrite the row would pass as plain. Afterwards it is 10, 11: 8192 segments of 8 bytes,
    // 65536, one more than linebytes can hold.
    std::vector<std::uint32_t> alternating(16384, 2);
    for (std::size_t x = 0; x < alternating.size(); x += 2) {
        alternating[x] = 3;
    }
    CutterRun r;
    r.run.messages.setVerbosity(0);
    TestImage image({alternating}, 8, palette);
    EXPECT_FALSE(r.cut(image, CellGeometry{}, keyColor(key)));
    EXPECT_EQ(r.messages, abortLine(msg::PatternTooLarge));
    EXPECT_TRUE(r.records().empty());
    EXPECT_EQ(r.run.counters.patternTotal, 0);
}

TEST(PatternCutterLimits, RunCodedRowsBeyondSixteenBitsAreRejectedBeforeWriting) {
    // 16384 pixels alternating opaque and transparent: 8192 segments of 8 bytes and a
    // last one of 4, 65540 bytes; the same row without transparent pixels fits.
    std::vector<std::uint32_t> alternating(16384);
    for (std::size_t x = 0; x < alternating.size(); x += 2) {
        alternating[x] = 1;
    }
    {
        CutterRun r;
        r.run.messages.setVerbosity(0);
        // A first, small cell that fits must not be written either.
        std::vector<std::uint32_t> row(16384 * 2, 1);
        // The second cell gets the row that is too long, so the failure shows up only after the
        // first cell has been measured. Nothing may be written before all cells are checked.
        std::copy(alternating.begin(), alternating.end(), row.begin() + 16384);
        TestImage image({row}, 8);
        EXPECT_FALSE(r.cut(image, cells(16384, 0), keyIndex(0), false, true));
        EXPECT_EQ(r.messages, abortLine(msg::PatternTooLarge));
        EXPECT_TRUE(r.records().empty());
        EXPECT_EQ(r.run.counters.patternTotal, 0);
    }
    {
        CutterRun r;
        r.run.messages.setVerbosity(0);
        TestImage image({std::vector<std::uint32_t>(16384, 1), std::vector<std::uint32_t>(16384, 0)}, 8);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(0), false, true));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        // The opaque row needs 4 + 16384 bytes; the transparent one needs 4 and is padded to the
        // same length.
        EXPECT_EQ(records[0].linebytes, 16388U);
    }
}

TEST(PatternCutterLimits, MemoryTotalStaysWithinItsCounter) {
    // One short-form record of 2 x 1 pixels takes 2 + 10 + 8 = 20 bytes.
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t before;
        bool fits;
    };
    // The first start value leaves room for exactly the 20 bytes of the record, the second for 19.
    for (const Case& c : {Case{kLargest - 20, true}, Case{kLargest - 19, false}}) {
        SCOPED_TRACE(c.before);
        CutterRun r;
        r.run.messages.setVerbosity(0);
        r.run.counters.recordBytesTotal = c.before;
        TestImage image(filledRows(2, 1, 1), 8);
        EXPECT_EQ(r.cut(image, CellGeometry{}, keyIndex(9), true), c.fits);
        if (c.fits) {
            EXPECT_EQ(r.run.counters.recordBytesTotal, kLargest);
            EXPECT_EQ(r.records().size(), 20U);
        } else {
            // The counter must be left alone on failure, neither wrapped round nor raised to its
            // limit.
            EXPECT_EQ(r.run.counters.recordBytesTotal, c.before);
            EXPECT_EQ(r.messages, abortLine(msg::PatternDataTooLarge));
            EXPECT_TRUE(r.records().empty());
        }
    }
}

TEST(PatternCutterLimits, OffsetsAreStoredAsTheirLowSixteenBits) {
    // Display offsets are signed 16-bit fields in two's complement: a larger value
    // keeps its low 16 bits, as every 16-bit field of a record does.
    for (const auto& [offset, stored] :
         std::vector<std::pair<std::int32_t, std::uint32_t>>{{40000, 0x9C40}, {-70000, 0xEE90}, {-1, 0xFFFF}}) {
        // 40000 keeps its bits as 0x9C40. For -70000, adding 2 * 65536 gives 61072, which is
        // 0xEE90.
        SCOPED_TRACE(offset);
        CutterRun r;
        TestImage image(filledRows(2, 1, 1), 8);
        CellGeometry geometry;
        geometry.offsetY = offset;
        EXPECT_TRUE(r.cut(image, geometry, keyIndex(9), true));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].offsetY, stored);
    }
}

TEST(PatternCutterLimits, LongNameIsCutTo250Bytes) {
    CutterRun r;
    TestImage image(filledRows(2, 1, 1), 8);
    const std::string name(300, 'x');
    ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(9), true, false, 8, name));
    const std::vector<Record> records = r.parsedRecords();
    ASSERT_EQ(records.size(), 1U);
    // The block takes a length byte, 250 characters and a closing zero: 252. The next multiple of
    // 4 would be 256, which the length byte cannot hold.
    EXPECT_EQ(records[0].headerSize, 14U + 252U);
    Bytes block{252};
    block.insert(block.end(), 250, 'x');
    block.push_back(0);
    EXPECT_EQ(records[0].extra, block);
}

TEST(PatternCutterLimits, TransparentValueThatWouldWrapMeansNone) {
    struct Case {
        std::int32_t bitsPerPixel;
        std::int32_t index;
    };
    // Each index, cut to the size of a 16-bit field or of a 24-bit pixel, would become 1, the
    // value of every pixel in the image. The whole pattern would then turn transparent.
    for (const Case& c : {Case{8, 65536 + 1}, Case{8, -65535}, Case{16, 0x10001}, Case{24, 0x1000001}}) {
        SCOPED_TRACE(c.index);
        CutterRun r;
        r.run.messages.setVerbosity(2);
        TestImage image(filledRows(2, 1, 1), c.bitsPerPixel);
        ASSERT_TRUE(r.cut(image, CellGeometry{}, keyIndex(c.index), true, false, c.bitsPerPixel));
        const std::vector<Record> records = r.parsedRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].tcolor, 0xFFFFU);
        EXPECT_NE(r.messages.find("tcolor(FFFFFFFFh)"), std::string::npos);
    }
}

TEST(PatternCutterLimits, UnsupportedDepthIsRejected) {
    CutterRun r;
    TestImage image(filledRows(2, 1, 1), 8);
    // The image itself is built with 8 bits; only the depth passed along is 12, so the refusal
    // depends on that parameter alone.
    EXPECT_FALSE(r.cut(image, CellGeometry{}, keyIndex(9), true, false, 12));
    EXPECT_EQ(r.messages, abortLine(msg::UnsupportedDepth));
}

// ---- the companions on their own ------------------------------------------------------------

TEST(PatternCutterCompanions, ScanRefusesABufferTooSmallForTheCell) {
    const std::uint8_t row[4] = {1, 0, 1, 0};
    // The row 1 0 1 0 gives the segments 0/1, 1/1 and 1/0, one more than fits here.
    std::vector<RunDescriptor> small(2);  // the row needs room for 3
    EXPECT_EQ(scanTransparentRuns(row, 4, 1, 4, small, 0, 8), kScanUnencodable);
    std::vector<RunDescriptor> enough(3);
    // The result is the row's encoded length, 8 + 8 + 4 bytes. Without a transparent index it is
    // 0, which tells the caller that no run coding is needed.
    EXPECT_EQ(scanTransparentRuns(row, 4, 1, 4, enough, 0, 8), 20U);
    EXPECT_EQ(scanTransparentRuns(row, 4, 1, 4, enough, kNoTransparentIndex, 8), 0U);
}

TEST(PatternCutterCompanions, RunRowsStopAtADescriptorThatLeavesTheRow) {
    test::TempDir dir;
    const std::string path = (dir / "rows.bin").string();
    {
        BinaryWriter out(File::create(path));
        const std::uint8_t row[4] = {1, 2, 3, 4};
        // The second descriptor would skip and store 9 bytes in a row of only 4. Writing stops
        // there, but the row is still filled with zeros to its 8 bytes, so the rows after it would
        // keep their places.
        const std::vector<RunDescriptor> bad = {{0, 0}, {9, 9}};
        writeRunRows(row, 4, 1, 4, 8, bad, out);
        out.finish();
    }
    EXPECT_EQ(test::readBytes(path), Bytes(8, 0));
}

}  // namespace
}  // namespace zem
