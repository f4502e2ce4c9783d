// The row encoder's scan and run-coded rows, compared with a plain pixel-by-pixel
// encoding of the same cells: rows of every depth, widths around the eight bytes that
// the scan compares at a time, mostly transparent and mostly opaque rows, and
// transparent values wider than a pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/pattern_cutter.hpp"
#include "archive/segment_copy.hpp"
#include "platform/binary_writer.hpp"
#include "platform/file.hpp"
#include "support/noise.hpp"
#include "support/test_support.hpp"

namespace zem {
namespace {

using test::Bytes;

std::uint32_t pixelAt(const std::uint8_t* p, std::uint32_t bytes) {
    std::uint32_t value = 0;
    for (std::uint32_t k = 0; k < bytes; ++k) {
        value |= std::uint32_t{p[k]} << (8 * k);
    }
    return value;
}

void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The encoding written out pixel by pixel: segments of transparent then opaque pixels,
// each opaque run padded to 4 bytes, every row padded to the widest row of the cell.
// Returns the linebytes (0 when nothing is transparent) and appends the rows to `out`.
std::uint32_t referenceEncoding(const Bytes& cell, std::uint32_t width, std::uint32_t height, std::uint32_t bytes,
                                std::uint32_t transparent, Bytes& out) {
    std::vector<Bytes> rows;
    std::uint32_t widest = 0;
    bool sawTransparent = false;
    const std::uint32_t rowBytes = width * bytes;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = cell.data() + y * rowBytes;
        Bytes encoded;
        std::uint32_t t = 0;
        std::uint32_t o = 0;
        std::uint32_t opaqueStart = 0;
        const auto emit = [&] {
            put16(encoded, t);
            put16(encoded, o);
            encoded.insert(encoded.end(), row + opaqueStart, row + opaqueStart + o);
            encoded.resize(encoded.size() + ((0U - o) & 3U), 0);
        };
        for (std::uint32_t x = 0; x < width; ++x) {
            if (pixelAt(row + x * bytes, bytes) == transparent) {
                if (o > 0) {
                    emit();
                    t = 0;
                    o = 0;
                }
                t += bytes;
                sawTransparent = true;
            } else {
                if (o == 0) {
                    opaqueStart = x * bytes;
                }
                o += bytes;
            }
        }
        emit();
        widest = std::max<std::uint32_t>(widest, static_cast<std::uint32_t>(encoded.size()));
        rows.push_back(encoded);
    }
    if (!sawTransparent) {
        return 0;
    }
    for (Bytes& row : rows) {
        row.resize(widest, 0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return widest;
}

// The scan, the measure and the three row writers on one cell, against the pixel-by-pixel
// encoding.
void expectEncodingsMatch(const Bytes& cell, std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height,
                          std::uint32_t transparent, const test::TempDir& dir) {
    const std::uint32_t bytes = bitsPerPixel / 8;
    Bytes expected;
    const std::uint32_t expectedLinebytes = referenceEncoding(cell, width, height, bytes, transparent, expected);

    std::vector<RunDescriptor> descriptors(maxSegmentsPerRow(width) * height);
    const auto rowStep = static_cast<std::ptrdiff_t>(width * bytes);
    const std::uint32_t linebytes =
        scanTransparentRuns(cell.data(), width, height, rowStep, descriptors, static_cast<std::int32_t>(transparent),
                            static_cast<std::int32_t>(bitsPerPixel));
    const std::string label = std::to_string(bitsPerPixel) + " bits, width " + std::to_string(width);
    ASSERT_EQ(linebytes, expectedLinebytes) << label;
    // The same cell measured without descriptors, as the cutter does for cells too
    // large for the descriptors it keeps.
    ASSERT_EQ(measureTransparentRuns(cell.data(), width, height, rowStep, static_cast<std::int32_t>(transparent),
                                     static_cast<std::int32_t>(bitsPerPixel)),
              expectedLinebytes)
        << label;
    if (linebytes == 0) {
        return;
    }
    const std::string path = (dir / "rows.bin").string();
    {
        BinaryWriter out(File::create(path));
        writeRunRows(cell.data(), width * bytes, height, rowStep, linebytes, descriptors, out);
        ASSERT_TRUE(out.finish());
    }
    EXPECT_EQ(test::readBytes(path), expected) << label;
    {
        BinaryWriter out(File::create(path));
        writeScannedRunRows(cell.data(), width * bytes, height, rowStep, linebytes, descriptors, out);
        ASSERT_TRUE(out.finish());
    }
    EXPECT_EQ(test::readBytes(path), expected) << label << ", in one pass";
    {
        BinaryWriter out(File::create(path));
        writeRescannedRows(cell.data(), width, height, rowStep, linebytes, static_cast<std::int32_t>(transparent),
                           static_cast<std::int32_t>(bitsPerPixel), out);
        ASSERT_TRUE(out.finish());
    }
    EXPECT_EQ(test::readBytes(path), expected) << label << ", rescanned";
}

struct ScanCase {
    std::uint32_t bitsPerPixel;
    std::uint32_t width;
    std::uint32_t transparentPercent;  // share of pixels given the transparent value
    std::uint32_t transparent;
    // Rows at the bottom of the cell without a transparent pixel: rows of up to 64
    // pixels are scanned in one pass that stores such rows late (rows of 65 take the
    // long path).
    std::uint32_t opaqueRows = 0;
};

TEST(RowEncoder, ScanAndRunRowsMatchAPixelByPixelEncoding) {
    const ScanCase cases[] = {
        {8, 1, 50, 7},           {8, 7, 50, 7},         {8, 8, 50, 0},           {8, 9, 30, 200},
        {8, 17, 80, 7},          {8, 33, 10, 255},      {8, 40, 95, 7},          {8, 24, 0, 7},
        {8, 24, 100, 7},         {8, 16, 50, 0x107},    {16, 3, 50, 0x1234},     {16, 4, 50, 0},
        {16, 5, 70, 0x7FFF},     {16, 13, 20, 0x1234},  {16, 9, 50, 0x11234},    {24, 3, 50, 0xFF00FF},
        {24, 11, 60, 0x0102},    {32, 1, 50, 0},        {32, 2, 50, 0x00FF00FF}, {32, 5, 40, 0x12},
        {32, 9, 90, 0x7FFFFFFF}, {8, 70, 50, 7},        {8, 130, 97, 3},         {8, 100, 5, 0},
        {16, 40, 50, 0x1234},    {32, 33, 50, 0x12},    {24, 45, 50, 0x0102},    {8, 12, 50, 7, 3},
        {8, 64, 50, 7, 5},       {8, 64, 100, 7, 1},    {8, 65, 50, 7, 2},       {8, 64, 50, 7, 6},
        {16, 5, 50, 0x1234, 4},  {32, 64, 60, 0x12, 2}, {24, 20, 50, 0x0102, 3},
    };
    test::TempDir dir;
    std::uint32_t state = 12345;
    const auto next = [&state] { return test::nextRandom(state) >> 8; };
    constexpr std::uint32_t kHeight = 6;
    for (const ScanCase& c : cases) {
        const std::uint32_t bytes = c.bitsPerPixel / 8;
        Bytes cell(std::size_t{c.width} * kHeight * bytes);
        for (std::size_t p = 0; p < cell.size() / bytes; ++p) {
            // Opaque pixels differ from the transparent value in one byte only, often
            // the last, so that a lane compare that looked at too few bytes would show.
            std::uint32_t value = c.transparent;
            if (p / c.width < c.opaqueRows || next() % 100 >= c.transparentPercent) {
                value ^= (next() % 2 == 0 ? 1U : 0x80U) << (8 * (next() % bytes));
            }
            for (std::uint32_t k = 0; k < bytes; ++k) {
                cell[p * bytes + k] = static_cast<std::uint8_t>(value >> (8 * k));
            }
        }
        expectEncodingsMatch(cell, c.bitsPerPixel, c.width, kHeight, c.transparent, dir);
    }
}

struct LoneKeyCase {
    std::uint32_t bitsPerPixel;
    std::uint32_t width;
    std::uint32_t x;  // the one transparent pixel
    std::uint32_t y;
};

// Cells wider than 64 pixels are first searched for any transparent pixel; here that
// search is decided by one pixel: in the last, part-filled 16 bytes of a row compared
// at once, or in the first or the last row of a 24-bit cell (compared pixel by pixel).
TEST(RowEncoder, AWideCellWithOneTransparentPixelIsRunCoded) {
    const LoneKeyCase cases[] = {
        {8, 70, 68, 2}, {16, 65, 64, 3}, {32, 65, 64, 1}, {24, 70, 35, 0}, {24, 70, 69, 3},
    };
    test::TempDir dir;
    constexpr std::uint32_t kHeight = 4;
    constexpr std::uint32_t kTransparent = 0x123456;
    for (const LoneKeyCase& c : cases) {
        const std::uint32_t bytes = c.bitsPerPixel / 8;
        const std::uint32_t transparent =
            kTransparent & static_cast<std::uint32_t>((std::uint64_t{1} << c.bitsPerPixel) - 1);
        Bytes cell(std::size_t{c.width} * kHeight * bytes);
        for (std::size_t p = 0; p < cell.size() / bytes; ++p) {
            const bool key = p == std::size_t{c.y} * c.width + c.x;
            const std::uint32_t value = key ? transparent : transparent ^ 1U;
            for (std::uint32_t k = 0; k < bytes; ++k) {
                cell[p * bytes + k] = static_cast<std::uint8_t>(value >> (8 * k));
            }
        }
        SCOPED_TRACE("key at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        expectEncodingsMatch(cell, c.bitsPerPixel, c.width, kHeight, transparent, dir);
    }
}

TEST(RowEncoder, OpaqueRunsAreCopiedAndPaddedWithNothingElseTouched) {
    constexpr std::uint8_t kGuard = 0xA5;
    for (std::uint32_t count = 0; count <= 70; ++count) {
        // Exactly `count` source bytes, so a read past them shows under the sanitizer.
        Bytes from(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            from[k] = static_cast<std::uint8_t>(k + 1);
        }
        Bytes to(count + 8, kGuard);
        const std::uint32_t padded = copyPaddedTo4(to.data(), from.data(), count);
        ASSERT_EQ(padded, (count + 3) / 4 * 4) << count;
        Bytes expected = from;
        expected.resize(padded, 0);
        expected.resize(count + 8, kGuard);
        ASSERT_EQ(to, expected) << count;
    }
}

}  // namespace
}  // namespace zem
