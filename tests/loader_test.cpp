// The archive loader: decoding hand-built records, and rejecting every kind of broken
// archive with its own error, without reading outside the data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "support/archive_builder.hpp"
#include "support/test_support.hpp"
#include "zem_loader.h"

using namespace zem::test;

namespace {

// Checks the archive loader through its C interface: archives built in memory are opened, decoded
// and compared with known pixels, or damaged at a chosen byte and expected to fail with a given
// code, pattern and offset. Records start at byte 1036, after a 12-byte header and 256 palette
// entries of 4 bytes, so the expected offsets are sums from that base. Helper functions return
// whole archives as byte vectors, which Opened and decode carry through the loader, while tables
// of cases drive the parameterized suites. Later tests open archives through files, pipes, option
// structs and memory budgets.
constexpr std::size_t kFirstRecord = 1036;

// Owns an opened archive; the data block stays alive alongside it.
struct Opened {
    Bytes data;
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    ZemError code = ZEM_E_ARGUMENT;

    // The bytes are moved into the member before the call, so the loader is given the address of
    // the block that lives as long as this object, not that of the parameter.
    explicit Opened(Bytes bytes) : data(std::move(bytes)) {
        code = zemOpenMemory(data.data(), data.size(), &archive, &diagnostic);
    }
    // The destructor body runs before the members are destroyed, so the archive is closed while
    // its data still exists. After a rejected opening the pointer is null, and zemClose is called
    // with it all the same.
    ~Opened() { zemClose(archive); }
    // A copy would hold the same archive pointer and close it a second time.
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
};

// Buffers for one pattern, rows from the top: the stored bytes of each pixel, and one mask byte
// per pixel, 1 for opaque and 0 for transparent.
struct Decoded {
    Bytes pixels;
    Bytes mask;
};

// Sizes both buffers by asking the loader, so a wrong size answer shows up in the comparison with
// the expected pixels. The check is an EXPECT because an ASSERT macro returns without a value and
// cannot stand in a function that returns one.
Decoded decode(const ZemArchive* archive, std::uint32_t pattern) {
    Decoded out;
    out.pixels.resize(zemPixelBufferSize(archive, pattern));
    out.mask.resize(zemMaskBufferSize(archive, pattern));
    EXPECT_EQ(
        zemDecodePattern(archive, pattern, out.pixels.data(), out.pixels.size(), out.mask.data(), out.mask.size()),
        ZEM_OK);
    return out;
}

// The struct starts zeroed, so after a failed call the caller compares against zeros rather than
// indeterminate values.
ZemPatternInfo infoOf(const ZemArchive* archive, std::uint32_t pattern) {
    ZemPatternInfo info{};
    EXPECT_EQ(zemPatternInfo(archive, pattern, &info), ZEM_OK);
    return info;
}

// The two worked records in one archive: pattern 0 run-coded (record at 1036), pattern 1
// in the short form (record at 1088).
Bytes workedArchive() {
    Bytes palette = zeroPalette();
    // Index 5 and index 7 are the opaque pixel values of pattern 0, so the RGBA test can tell them
    // apart by color. The remaining entries keep what zeroPalette gave them.
    setPaletteEntry(palette, 5, 10, 20, 30);
    setPaletteEntry(palette, 7, 192, 192, 192);
    return buildArchive({workedRunCodedRecord(), workedShortRecord()}, palette);
}

// Returns the decoded picture that encodeRecord turns into a record, so the same object serves as
// input and as expected result. It has one transparent pixel in the top row, which splits that row
// into two stored runs, while the bottom row is a single one.
PatternPixels deepPattern(std::uint8_t bitsPerPixel) {
    // 3 x 2 pixels, top row: opaque, transparent, opaque; bottom row: all opaque.
    PatternPixels p;
    p.width = 3;
    p.height = 2;
    p.bitsPerPixel = bitsPerPixel;
    p.name = "Deep";
    p.tcolor = 0x00FF;
    p.keyBlue = 0xFF;
    p.keyGreen = 0x00;
    p.keyRed = 0xFF;
    const std::uint32_t bpp = bitsPerPixel / 8U;
    // Counts upward from 0x10 so that each byte differs from its neighbors and a shifted or
    // swapped byte is noticed. At 24 bits that is 18 bytes, 0x10 to 0x21.
    for (std::uint32_t i = 0; i < 6U * bpp; ++i) {
        p.pixels.push_back(static_cast<std::uint8_t>(0x10 + i));
    }
    if (bitsPerPixel == 32) {
        // Clears bytes 3, 7, 11 and so on, the fourth of each 32-bit pixel: the first pixel
        // becomes 10 11 12 00 in hexadecimal.
        for (std::uint32_t i = 3; i < p.pixels.size(); i += 4) {
            p.pixels[i] = 0;
        }
    }
    p.opaque = {1, 0, 1, 1, 1, 1};
    // The second pixel is the transparent one, and its bytes start at index bpp: bytes 3 to 5 at
    // 24 bits.
    for (std::uint32_t i = 0; i < bpp; ++i) {
        p.pixels[bpp + i] = 0;  // a transparent pixel decodes to zero bytes
    }
    return p;
}

}  // namespace

// Ties the builder to records written out by hand, so that the other tests can use encodeRecord
// without the builder and the loader merely agreeing with each other.
TEST(LoaderWorkedRecords, BuilderReproducesTheHandWrittenBytes) {
    PatternPixels ab;
    ab.width = 4;
    ab.height = 2;
    ab.pixels = {0, 5, 5, 0, 7, 0, 0, 7};
    ab.opaque = {0, 1, 1, 0, 1, 0, 0, 1};
    ab.tcolor = 0;
    ab.withName = true;
    ab.name = "AB";
    EXPECT_EQ(encodeRecord(ab), workedRunCodedRecord());
    // The head takes 20 bytes, a headerSize of 18 plus the 2 bytes of that field itself, and the
    // two rows take 16 each: 20 + 32 = 52.
    EXPECT_EQ(workedRunCodedRecord().size(), 52U);

    PatternPixels shortForm;
    shortForm.width = 3;
    shortForm.height = 1;
    shortForm.pixels = {3, 4, 6};
    shortForm.opaque = {1, 1, 1};
    EXPECT_EQ(encodeRecord(shortForm), workedShortRecord());
    // A head of 12 bytes, then one row of 8: two 16-bit counts, the three pixels 3, 4, 6 and one
    // byte of padding.
    EXPECT_EQ(workedShortRecord().size(), 20U);
}

TEST(LoaderWorkedRecords, RunCodedRecordDecodesTopDownWithMask) {
    Opened a(workedArchive());
    ASSERT_EQ(a.code, ZEM_OK) << a.diagnostic.text;
    ASSERT_EQ(zemPatternCount(a.archive), 2U);

    const ZemPatternInfo info = infoOf(a.archive, 0);
    EXPECT_EQ(info.recordOffset, kFirstRecord);
    EXPECT_EQ(info.recordSize, 52U);
    // 14 bytes for the long form plus the name block of 4, which holds its length byte, the two
    // letters and the terminator.
    EXPECT_EQ(info.headerSize, 18);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.linebytes, 16);
    EXPECT_EQ(info.tcolor, 0);
    EXPECT_EQ(info.offsetX, 0);
    EXPECT_EQ(info.offsetY, 0);
    EXPECT_EQ(info.divHeight, 2);
    EXPECT_EQ(info.form, ZEM_FORM_LONG);
    EXPECT_EQ(info.bitsPerPixel, 8);
    EXPECT_EQ(info.hasName, 1);
    EXPECT_STREQ(info.name, "AB");
    EXPECT_EQ(info.nameLength, 2);
    EXPECT_EQ(info.runCoded, 1);
    EXPECT_EQ(info.hasKeyColor, 0);

    const Decoded d = decode(a.archive, 0);
    // The record stores its bottom row first. The loader has to turn the rows over and fill
    // transparent places with 0, which is why the mask is needed to tell such a 0 from an opaque
    // pixel of index 0.
    EXPECT_EQ(d.pixels, (Bytes{0, 5, 5, 0, 7, 0, 0, 7}));
    EXPECT_EQ(d.mask, (Bytes{0, 1, 1, 0, 1, 0, 0, 1}));
}

TEST(LoaderWorkedRecords, ShortFormRecordDecodes) {
    Opened a(workedArchive());
    ASSERT_EQ(a.code, ZEM_OK) << a.diagnostic.text;
    const ZemPatternInfo info = infoOf(a.archive, 1);
    EXPECT_EQ(info.recordOffset, kFirstRecord + 52U);
    EXPECT_EQ(info.recordSize, 20U);
    EXPECT_EQ(info.headerSize, 10);
    EXPECT_EQ(info.form, ZEM_FORM_SHORT);
    EXPECT_EQ(info.tcolor, 0xFFFF);
    EXPECT_EQ(info.offsetY, 0);
    EXPECT_EQ(info.divHeight, 1);  // the height, in the short form
    EXPECT_EQ(info.hasName, 0);
    EXPECT_EQ(info.runCoded, 0);
    const Decoded d = decode(a.archive, 1);
    EXPECT_EQ(d.pixels, (Bytes{3, 4, 6}));
    EXPECT_EQ(d.mask, (Bytes{1, 1, 1}));
}

TEST(LoaderWorkedRecords, RgbaGoesThroughThePalette) {
    Opened a(workedArchive());
    ASSERT_EQ(a.code, ZEM_OK);
    Bytes rgba(4U * 8U);
    ASSERT_EQ(zemDecodeRgba(a.archive, 0, rgba.data(), rgba.size()), ZEM_OK);
    // A transparent pixel becomes four zero bytes, alpha included. An opaque one takes its palette
    // color with alpha 255, so index 5 gives 10, 20, 30, 255.
    const Bytes expected{0,   0,   0,   0,   10, 20, 30, 255, 10, 20, 30, 255, 0,   0,   0,   0,
                         192, 192, 192, 255, 0,  0,  0,  0,   0,  0,  0,  0,   192, 192, 192, 255};
    EXPECT_EQ(rgba, expected);

    ZemPaletteEntry entry{};
    ASSERT_EQ(zemPaletteEntry(a.archive, 5, &entry), ZEM_OK);
    EXPECT_EQ(entry.red, 10);
    EXPECT_EQ(entry.green, 20);
    EXPECT_EQ(entry.blue, 30);
    // The palette holds indices 0 to 255, so 256 is the first one refused.
    EXPECT_EQ(zemPaletteEntry(a.archive, 256, &entry), ZEM_E_ARGUMENT);
}

TEST(LoaderWorkedRecords, ArgumentsAndBuffersAreChecked) {
    Opened a(workedArchive());
    ASSERT_EQ(a.code, ZEM_OK);
    // Pattern 0 has 4 x 2 = 8 pixels of one byte each, so 7 is one byte short for the pixels and
    // for the mask alike, and far short of the 32 bytes RGBA needs.
    Bytes small(7);
    EXPECT_EQ(zemDecodePattern(a.archive, 0, small.data(), small.size(), nullptr, 0), ZEM_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(zemDecodePattern(a.archive, 0, nullptr, 0, small.data(), small.size()), ZEM_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(zemDecodeRgba(a.archive, 0, small.data(), small.size()), ZEM_E_BUFFER_TOO_SMALL);
    // The archive has patterns 0 and 1. Index 2 is refused as an argument even though no buffer is
    // passed whose size could be at fault.
    EXPECT_EQ(zemDecodePattern(a.archive, 2, nullptr, 0, nullptr, 0), ZEM_E_ARGUMENT);
    ZemPatternInfo info{};
    EXPECT_EQ(zemPatternInfo(a.archive, 2, &info), ZEM_E_ARGUMENT);
    // The size query has no error code to return, so 0 stands for an index out of range. A pattern
    // without pixels gives 0 as well, so 0 alone does not tell the two apart.
    EXPECT_EQ(zemPixelBufferSize(a.archive, 2), 0U);
    // Mask only: the pixel buffer may be left out.
    Bytes mask(8);
    EXPECT_EQ(zemDecodePattern(a.archive, 0, nullptr, 0, mask.data(), mask.size()), ZEM_OK);
    EXPECT_EQ(mask, (Bytes{0, 1, 1, 0, 1, 0, 0, 1}));
}

// A count of 0 is valid when the data ends right after the palette. The same count with records
// behind it is a mismatch, as one of the corruption cases expects.
TEST(LoaderWorkedRecords, HeaderOnlyArchiveHasNoPatterns) {
    Opened a(buildArchive({}, zeroPalette()));
    ASSERT_EQ(a.code, ZEM_OK) << a.diagnostic.text;
    EXPECT_EQ(zemPatternCount(a.archive), 0U);
    EXPECT_EQ(zemArchiveSize(a.archive), kFirstRecord);
}

TEST(LoaderWorkedRecords, OpensFromAFile) {
    TempDir dir;
    writeBytes(dir / "w.ZEM", workedArchive());
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    ASSERT_EQ(zemOpenFile((dir / "w.ZEM").c_str(), &archive, &diagnostic), ZEM_OK) << diagnostic.text;
    EXPECT_EQ(zemPatternCount(archive), 2U);
    zemClose(archive);

    // The variable still holds the pointer of the archive just closed, so the null check that
    // follows proves that a failed opening resets it and leaves no stale pointer to the caller.
    EXPECT_EQ(zemOpenFile((dir / "missing.ZEM").c_str(), &archive, &diagnostic), ZEM_E_IO);
    EXPECT_EQ(archive, nullptr);
    EXPECT_NE(std::string(diagnostic.text).find("missing.ZEM"), std::string::npos);
}

// Deep records carry a depth byte after the name block; their pixels are stored bytes.
class LoaderDeepRecords : public ::testing::TestWithParam<int> {};

// Runs once for each of 16, 24 and 32 bits. The name makes the head long enough that the depth
// byte and key color have to be found behind a block of variable length, not at a fixed place.
TEST_P(LoaderDeepRecords, DecodeToStoredBytesAndKeyColor) {
    const auto depth = static_cast<std::uint8_t>(GetParam());
    const PatternPixels p = deepPattern(depth);
    const Bytes record = encodeRecord(p);
    EXPECT_EQ(record[0], 26);  // 18 + name block of 8 ("Deep")
    Opened a(buildArchive({record}, zeroPalette()));
    ASSERT_EQ(a.code, ZEM_OK) << a.diagnostic.text;
    const ZemPatternInfo info = infoOf(a.archive, 0);
    EXPECT_EQ(info.form, ZEM_FORM_DEEP);
    EXPECT_EQ(info.bitsPerPixel, depth);
    EXPECT_STREQ(info.name, "Deep");
    EXPECT_EQ(info.hasKeyColor, 1);
    EXPECT_EQ(info.keyBlue, 0xFF);
    EXPECT_EQ(info.keyGreen, 0x00);
    EXPECT_EQ(info.keyRed, 0xFF);
    EXPECT_EQ(info.tcolor, 0x00FF);
    EXPECT_EQ(info.runCoded, 1);
    const Decoded d = decode(a.archive, 0);
    // Compares stored bytes in the record's own depth, with no conversion; the transparent pixel
    // matches because deepPattern set its bytes to zero.
    EXPECT_EQ(d.pixels, p.pixels);
    EXPECT_EQ(d.mask, p.opaque);
}

INSTANTIATE_TEST_SUITE_P(Depths, LoaderDeepRecords, ::testing::Values(16, 24, 32));

TEST(LoaderDeepRecordsRgba, SixteenBitChannelsAreWidened) {
    PatternPixels p;
    p.width = 3;
    p.height = 1;
    p.bitsPerPixel = 16;
    // Little-endian 16-bit values with five bits a channel, red highest: 0x7C00 is 31 in red,
    // 0x03E0 is 31 in green, and 0x4210 is 16 in each of the three.
    p.pixels = {0x00, 0x7C, 0xE0, 0x03, 0x10, 0x42};  // red, green, (16, 16, 16)
    p.opaque = {1, 1, 1};
    Opened a(buildArchive({encodeRecord(p)}, zeroPalette()));
    ASSERT_EQ(a.code, ZEM_OK) << a.diagnostic.text;
    Bytes rgba(12);
    ASSERT_EQ(zemDecodeRgba(a.archive, 0, rgba.data(), rgba.size()), ZEM_OK);
    // Widening has to reach the full range: 31 becomes 255 and 16 becomes 132, where a plain shift
    // left by three would give 248 and 128.
    EXPECT_EQ(rgba, (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 132, 132, 132, 255}));
}

// Puts three records with easily confused heads into one archive. A long head measures 14 plus its
// name block and a deep one 18 plus its block, so headerSize by itself is ambiguous at 18 and the
// loader must look at the block's length byte as well.
TEST(LoaderForms, EightBitLongFormIsToldFromDeepByTheNameBlockLength) {
    // 8-bit long form with a name block of 4: headerSize 18, the same as a deep record
    // without name would have; the length byte 4 decides.
    PatternPixels named;
    named.width = 2;
    named.height = 1;
    named.pixels = {1, 2};
    named.opaque = {1, 1};
    named.withName = true;
    named.name = "X";
    // 8-bit long form without name but with offsets: headerSize 14.
    PatternPixels offset = named;
    // The pattern starts as a copy of the named one, so the name has to be switched off for the
    // head to shrink to 14. The negative offset checks that the field is read as signed.
    offset.withName = false;
    offset.offsetX = -3;
    offset.offsetY = 5;
    // 24-bit with an empty name: block 04 00 00 00.
    PatternPixels deep = deepPattern(24);
    deep.name.clear();
    Opened a(buildArchive({encodeRecord(named), encodeRecord(offset), encodeRecord(deep)}, zeroPalette()));
    ASSERT_EQ(a.code, ZEM_OK) << a.diagnostic.text;
    const ZemPatternInfo first = infoOf(a.archive, 0);
    EXPECT_EQ(first.headerSize, 18);
    EXPECT_EQ(first.form, ZEM_FORM_LONG);
    EXPECT_EQ(first.bitsPerPixel, 8);
    EXPECT_STREQ(first.name, "X");
    const ZemPatternInfo second = infoOf(a.archive, 1);
    EXPECT_EQ(second.headerSize, 14);
    EXPECT_EQ(second.form, ZEM_FORM_LONG);
    EXPECT_EQ(second.offsetX, -3);
    EXPECT_EQ(second.offsetY, 5);
    EXPECT_EQ(second.hasName, 0);
    const ZemPatternInfo third = infoOf(a.archive, 2);
    // 18 plus the 4-byte block of an empty name. The block is present, so hasName is 1 while
    // nameLength is 0.
    EXPECT_EQ(third.headerSize, 22);
    EXPECT_EQ(third.form, ZEM_FORM_DEEP);
    EXPECT_EQ(third.hasName, 1);
    EXPECT_EQ(third.nameLength, 0);
}

TEST(LoaderForms, EmptyRowsAndZeroSizes) {
    // A pattern 0 pixels wide still has rows of linebytes 4 holding no segment; one of
    // height 0 has no rows at all.
    Bytes narrow;
    // The six 16-bit fields of a short head: headerSize 10, width 0, height 2, linebytes 4, tcolor
    // 0xFFFF and a last field of 0.
    for (std::uint32_t v : {10U, 0U, 2U, 4U, 0xFFFFU, 0U}) {
        put16(narrow, v);
    }
    // Two rows of 4 zero bytes each. The archive would be cut short without them, since rows take
    // up room even when they hold no pixel.
    narrow.resize(narrow.size() + 8U, 0);
    Bytes flat;
    // Width 5 with height 0: linebytes is 12, yet no row bytes follow, so the record ends with its
    // head.
    for (std::uint32_t v : {10U, 5U, 0U, 12U, 0xFFFFU, 0U}) {
        put16(flat, v);
    }
    Opened a(buildArchive({narrow, flat}, zeroPalette()));
    ASSERT_EQ(a.code, ZEM_OK) << a.diagnostic.text;
    EXPECT_EQ(zemPixelBufferSize(a.archive, 0), 0U);
    EXPECT_EQ(zemPixelBufferSize(a.archive, 1), 0U);
    // No pixels means no bytes are required, so null buffers of size 0 are large enough.
    EXPECT_EQ(zemDecodePattern(a.archive, 0, nullptr, 0, nullptr, 0), ZEM_OK);
}

// ---- rejection ---------------------------------------------------------------------

namespace {

// One way to break an archive and the fault expected for it. The offset counts from the start of
// the archive, and pattern is -1 when the fault belongs to the archive as a whole. The maker is a
// plain function pointer, so the lambdas in the table cannot capture anything.
struct Corruption {
    const char* name;
    Bytes (*make)();
    ZemError code;
    std::int32_t pattern;
    std::uint64_t offset;
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name instead of
// a dump of the struct's bytes.
void PrintTo(const Corruption& c, std::ostream* out) {
    *out << c.name;
}

constexpr std::size_t kSecond = kFirstRecord + 52;  // the short record in workedArchive()

// Uses at(), so an offset outside the archive throws and fails the test rather than writing past
// the vector.
Bytes withByte(std::size_t at, std::uint8_t value) {
    Bytes a = workedArchive();
    a.at(at) = value;
    return a;
}

Bytes singleRecord(const Bytes& record) {
    return buildArchive({record}, zeroPalette());
}

// Breaks the depth byte alone and leaves the rest of the 16-bit record sound, so the depth is the
// first thing the loader can object to.
Bytes deepWithDepth(std::uint8_t depth) {
    Bytes record = encodeRecord(deepPattern(16));
    record.at(16 + 8) = depth;  // after the name block of 8
    return singleRecord(record);
}

// Each case aims at one check, so a change to the worked records moves the offsets here. The
// second record's width, height and linebytes are at kSecond + 2, + 4 and + 6, and its row starts
// at + 12 with a transparent count and a stored count of 2 bytes each. In the first record, a 3 at
// + 28 makes the bottom row 1 + 3 + 1 = 5 pixels where the width is 4.
const Corruption kCorruptions[] = {
    {"too short",
     [] {
         // The magic survives the cut, so the length is what gets reported. The six-byte case
         // further down is shorter still but has a wrong magic, and the magic is expected to win.
         Bytes a = workedArchive();
         a.resize(1000);
         return a;
     },
     ZEM_E_TOO_SHORT, -1, 1000},
    {"bad magic", [] { return withByte(4, '9'); }, ZEM_E_MAGIC, -1, 0},
    {"short bad magic", [] { return Bytes{'Z', 'I', 'P', 0, 0, 0}; }, ZEM_E_MAGIC, -1, 0},
    {"headerSize 12", [] { return withByte(kSecond, 12); }, ZEM_E_HEADER_SIZE, 1, kSecond},
    {"headerSize 17 with block 4", [] { return withByte(kFirstRecord, 17); }, ZEM_E_HEADER_SIZE, 0, kFirstRecord},
    {"name block of 5",
     [] {
         // A headerSize of 19 agrees with the block length set next, so the head's size passes and
         // the error has to come from the block, at its own offset of 16.
         Bytes a = withByte(kFirstRecord, 19);  // 14 + 5
         a.at(kFirstRecord + 16) = 5;
         return a;
     },
     ZEM_E_NAME_BLOCK, 0, kFirstRecord + 16},
    {"name without terminator", [] { return withByte(kFirstRecord + 19, 'C'); }, ZEM_E_NAME_BLOCK, 0,
     kFirstRecord + 16},
    {"deep record without name block",
     [] {
         // With the block gone, byte 16 is the depth byte, 24. Read as a block length it fits
         // neither 14 + 24 nor 18 + 24, so the headerSize of 18 is what gets rejected.
         Bytes record = encodeRecord(deepPattern(24));
         record.erase(record.begin() + 16, record.begin() + 24);
         record[0] = 18;
         return singleRecord(record);
     },
     ZEM_E_HEADER_SIZE, 0, kFirstRecord},
    {"depth 8 in a deep record", [] { return deepWithDepth(8); }, ZEM_E_DEPTH, 0, kFirstRecord + 24},
    {"depth 15 in a deep record", [] { return deepWithDepth(15); }, ZEM_E_DEPTH, 0, kFirstRecord + 24},
    {"linebytes not a multiple of 4", [] { return withByte(kSecond + 6, 9); }, ZEM_E_LINEBYTES, 1, kSecond + 6},
    {"segments add up past the width", [] { return withByte(kFirstRecord + 20 + 8, 3); }, ZEM_E_SEGMENT_OVERRUN, 0,
     kFirstRecord + 20 + 8},
    {"stored bytes past linebytes", [] { return withByte(kSecond + 14, 9); }, ZEM_E_SEGMENT_OVERRUN, 1, kSecond + 12},
    {"stored bytes past a short linebytes",
     [] {
         // Width 12 pixels but linebytes 8: the one segment would store 12 bytes in 4.
         Bytes record;
         // In the case before, 9 stored bytes exceed the width of 3, so the width check reports
         // first. Here 12 bytes fit the width of 12 exactly, which leaves linebytes as the only
         // limit broken: 8 less the 4 bytes of counts leaves room for 4.
         for (std::uint32_t v : {10U, 12U, 1U, 8U, 0xFFFFU, 0U, 0U, 12U}) {
             put16(record, v);
         }
         record.resize(20, 0);
         return singleRecord(record);
     },
     ZEM_E_ROW_OVERRUN, 0, kFirstRecord + 16},
    {"segments stop short of the width", [] { return withByte(kSecond + 14, 2); }, ZEM_E_ROW_INCOMPLETE, 1,
     kSecond + 20},
    {"deep counts not whole pixels",
     [] {
         Bytes record = encodeRecord(deepPattern(16));
         // Skips the head of 2 + 26 bytes and the 2-byte transparent count. Deep counts are in
         // bytes: the segment should hold 3 pixels of 2 bytes, 6 in all, and 3 would be a pixel
         // and a half.
         record.at(2 + 26 + 2) = 3;  // bottom row, the stored count of its one segment
         return singleRecord(record);
     },
     ZEM_E_SEGMENT_MISALIGNED, 0, kFirstRecord + 2 + 26},
    {"rows run past the end", [] { return withByte(kSecond + 4, 2); }, ZEM_E_RECORD_TRUNCATED, 1, kSecond + 12},
    {"head runs past the end",
     [] {
         Bytes a = workedArchive();
         // Leaves 6 of the second head's 12 bytes. The fault is placed at the start of the record,
         // since none of its fields can be relied on before the head is complete.
         a.resize(kSecond + 6);
         a[6] = 2;
         return a;
     },
     ZEM_E_RECORD_TRUNCATED, 1, kSecond},
    {"patternCount above the records", [] { return withByte(6, 3); }, ZEM_E_COUNT_MISMATCH, -1, kSecond + 20},
    {"patternCount below the records", [] { return withByte(6, 1); }, ZEM_E_COUNT_MISMATCH, -1, kSecond},
    {"unfinished archive (count 0)", [] { return withByte(6, 0); }, ZEM_E_COUNT_MISMATCH, -1, kFirstRecord},
    {"trailing bytes",
     [] {
         Bytes a = workedArchive();
         // Three bytes are too few for a record head, so they count as trailing data. In the case
         // with a count of 1 the surplus is a whole sound record, and there the count is blamed
         // instead.
         a.insert(a.end(), {1, 2, 3});
         return a;
     },
     ZEM_E_TRAILING_DATA, -1, kSecond + 20},
};

}  // namespace

class LoaderRejects : public ::testing::TestWithParam<Corruption> {};

// Opens the same broken bytes in four ways and requires one fault from them all: from memory, from
// a file under a budget, and from both with options. The texts are compared whole, so a message
// that named the file would fail here.
TEST_P(LoaderRejects, WithItsOwnErrorPatternAndOffset) {
    const Corruption& c = GetParam();
    Opened a(c.make());
    EXPECT_EQ(a.code, c.code) << c.name << ": " << a.diagnostic.text;
    EXPECT_EQ(a.archive, nullptr);
    EXPECT_EQ(a.diagnostic.code, c.code);
    EXPECT_EQ(a.diagnostic.pattern, c.pattern) << a.diagnostic.text;
    EXPECT_EQ(a.diagnostic.offset, c.offset) << a.diagnostic.text;
    const std::string prefix =
        c.pattern >= 0 ? "pattern " + std::to_string(c.pattern) + " at byte " + std::to_string(c.offset) + ": "
                       : "at byte " + std::to_string(c.offset) + ": ";
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the prefix. The length check after it makes sure some explanation
    // follows.
    EXPECT_EQ(std::string(a.diagnostic.text).rfind(prefix, 0), 0U) << a.diagnostic.text;
    EXPECT_GT(std::strlen(a.diagnostic.text), prefix.size());
    // Read from a file as its bytes are checked: the same fault in the same words.
    TempDir dir;
    writeBytes(dir / "c.ZEM", a.data);
    ZemArchive* archive = nullptr;
    ZemDiagnostic fromFile{};
    // The budget equals the file's size, so it is just large enough and ZEM_E_TOO_LARGE cannot
    // hide the fault under test.
    EXPECT_EQ(zemOpenFileWithin((dir / "c.ZEM").c_str(), a.data.size(), &archive, &fromFile), c.code);
    EXPECT_EQ(archive, nullptr);
    EXPECT_STREQ(fromFile.text, a.diagnostic.text);
    EXPECT_EQ(fromFile.offset, a.diagnostic.offset);
    // The calls with options, at their defaults, find the same fault in the same words.
    const ZemOpenOptions defaults = ZEM_OPEN_OPTIONS_INIT;
    ZemDiagnostic fromMemoryEx{};
    EXPECT_EQ(zemOpenMemoryEx(a.data.data(), a.data.size(), &defaults, &archive, &fromMemoryEx), c.code);
    EXPECT_EQ(archive, nullptr);
    EXPECT_STREQ(fromMemoryEx.text, a.diagnostic.text);
    ZemDiagnostic fromFileEx{};
    // Null options have to behave like the default ones passed to the memory call above.
    EXPECT_EQ(zemOpenFileEx((dir / "c.ZEM").c_str(), nullptr, &archive, &fromFileEx), c.code);
    EXPECT_EQ(archive, nullptr);
    EXPECT_STREQ(fromFileEx.text, a.diagnostic.text);
}

INSTANTIATE_TEST_SUITE_P(Corruptions, LoaderRejects, ::testing::ValuesIn(kCorruptions),
                         [](const ::testing::TestParamInfo<Corruption>& testInfo) {
                             // GoogleTest does not accept spaces or punctuation in test names, so
                             // each such character becomes an underscore: "headerSize 12" turns
                             // into headerSize_12. Two cases whose names differ only in
                             // punctuation would collide.
                             std::string name;
                             for (const char* p = testInfo.param.name; *p != '\0'; ++p) {
                                 // The cast matters because isalnum is undefined for a negative
                                 // char other than EOF.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(LoaderRejects, ErrorNamesAreDistinct) {
    EXPECT_STREQ(zemErrorName(ZEM_E_MAGIC), "ZEM_E_MAGIC");
    EXPECT_STREQ(zemErrorName(ZEM_E_TRAILING_DATA), "ZEM_E_TRAILING_DATA");
    EXPECT_STREQ(zemErrorName(ZEM_E_TOO_LARGE), "ZEM_E_TOO_LARGE");
    EXPECT_STREQ(zemErrorName(ZEM_OK), "ZEM_OK");
}

// Walks the codes from ZEM_OK to ZEM_E_TOO_LARGE, relying on them being consecutive from 0 with
// ZEM_E_TOO_LARGE the last. A code added behind it has to become the new end of the loop and of
// the unknown-code probes.
TEST(LoaderErrorTexts, EveryCodeHasItsOwnNameAndText) {
    std::set<std::string> names;
    std::set<std::string> texts;
    const std::string unknownName = zemErrorName(static_cast<ZemError>(ZEM_E_TOO_LARGE + 1));
    const std::string unknownText = zemErrorText(static_cast<ZemError>(ZEM_E_TOO_LARGE + 1));
    for (int code = ZEM_OK; code <= ZEM_E_TOO_LARGE; ++code) {
        const char* name = zemErrorName(static_cast<ZemError>(code));
        const char* text = zemErrorText(static_cast<ZemError>(code));
        ASSERT_NE(name, nullptr) << code;
        ASSERT_NE(text, nullptr) << code;
        EXPECT_NE(std::string(text), "") << code;
        EXPECT_NE(std::string(name), unknownName) << code;
        EXPECT_NE(std::string(text), unknownText) << name;
        names.insert(name);
        texts.insert(text);
    }
    // The sets drop duplicates, so two codes sharing a name or a text would leave the set smaller
    // than the number of codes.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(ZEM_E_TOO_LARGE) + 1U);
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(ZEM_E_TOO_LARGE) + 1U);
    EXPECT_EQ(std::string(zemErrorText(ZEM_E_TOO_LARGE)), "the archive is larger than the most allowed");
}

TEST(LoaderErrorTexts, AnUnknownCodeHasAFixedText) {
    for (const int code : {static_cast<int>(ZEM_E_TOO_LARGE) + 1, -1, 1000}) {
        EXPECT_STREQ(zemErrorName(static_cast<ZemError>(code)), "ZEM_E_UNKNOWN") << code;
        EXPECT_STREQ(zemErrorText(static_cast<ZemError>(code)), "unknown error code") << code;
    }
}

// ---- version and options ----------------------------------------------------------

TEST(LoaderVersion, TheHeaderAndTheLibraryAgree) {
    EXPECT_EQ(zemLoaderVersion(), ZEM_LOADER_VERSION);
    EXPECT_EQ(ZEM_LOADER_VERSION,
              ZEM_LOADER_VERSION_MAJOR * 10000L + ZEM_LOADER_VERSION_MINOR * 100L + ZEM_LOADER_VERSION_PATCH);
    EXPECT_EQ(ZEM_LOADER_MAKE_VERSION(1, 1, 0), 10100L);
    EXPECT_GE(ZEM_LOADER_VERSION, ZEM_LOADER_MAKE_VERSION(1, 1, 0));  // the first with options
    // Minor and patch have two decimal digits each in the packed number. A minor of 100 would make
    // 1.100.0 equal to 2.0.0, both 20000, and break comparisons between versions.
    EXPECT_LT(ZEM_LOADER_VERSION_MINOR, 100);
    EXPECT_LT(ZEM_LOADER_VERSION_PATCH, 100);
}

namespace {

// Options as a newer caller might compile them: the first members, then more.
struct LargerOptions {
    // Must stay the first member: its address is then the address of the whole struct, and the
    // size stated in it can cover the members that follow.
    ZemOpenOptions first;
    std::uint64_t later[4];
};

struct OptionsSizeCase {
    const char* name;
    std::size_t size;
    ZemError code;
};

std::ostream& operator<<(std::ostream& out, const OptionsSizeCase& c) {
    return out << c.name;
}

// Brackets the smallest accepted size from both sides. A size larger than the loader's own struct
// is accepted too, so a program built against a later header still works.
const OptionsSizeCase kOptionsSizes[] = {
    {"Zero", 0, ZEM_E_ARGUMENT},
    {"OnlyTheSizeMember", sizeof(std::size_t), ZEM_E_ARGUMENT},
    {"OneByteShort", ZEM_OPEN_OPTIONS_MIN_SIZE - 1, ZEM_E_ARGUMENT},
    {"TheFirstVersion", ZEM_OPEN_OPTIONS_MIN_SIZE, ZEM_OK},
    {"ThisVersion", sizeof(ZemOpenOptions), ZEM_OK},
    {"ANewerCaller", sizeof(LargerOptions), ZEM_OK},
};

}  // namespace

class LoaderOptionsSize : public ::testing::TestWithParam<OptionsSizeCase> {};

TEST_P(LoaderOptionsSize, BelowTheFirstVersionIsRefused) {
    const OptionsSizeCase& c = GetParam();
    // The large struct backs each case, so even the biggest stated size describes memory that
    // exists. The members other than size are zero, which means no allocator and no budget.
    LargerOptions options{};
    options.first.size = c.size;
    const Bytes bytes = workedArchive();
    TempDir dir;
    writeBytes(dir / "w.ZEM", bytes);
    ZemArchive* fromMemory = reinterpret_cast<ZemArchive*>(&options);  // must be reset
    ZemDiagnostic memoryWhy{};
    EXPECT_EQ(zemOpenMemoryEx(bytes.data(), bytes.size(), &options.first, &fromMemory, &memoryWhy), c.code)
        << memoryWhy.text;
    // A non-null junk value again, so that a refusal which forgot to write the output pointer
    // would show up in the comparison with null below.
    ZemArchive* fromFile = reinterpret_cast<ZemArchive*>(&options);
    ZemDiagnostic fileWhy{};
    EXPECT_EQ(zemOpenFileEx((dir / "w.ZEM").c_str(), &options.first, &fromFile, &fileWhy), c.code) << fileWhy.text;
    EXPECT_EQ(fromMemory != nullptr, c.code == ZEM_OK);
    EXPECT_EQ(fromFile != nullptr, c.code == ZEM_OK);
    if (c.code == ZEM_OK) {
        EXPECT_EQ(zemPatternCount(fromMemory), 2U);
        EXPECT_EQ(decode(fromFile, 0).mask, decode(fromMemory, 0).mask);
    } else {
        EXPECT_EQ(memoryWhy.code, ZEM_E_ARGUMENT);
        // The text is checked in full, with the size the caller stated and the minimum, and the
        // file call must give the same words as the memory call.
        EXPECT_EQ(std::string(memoryWhy.text), "at byte 0: options of " + std::to_string(c.size) +
                                                   " bytes, fewer than the " +
                                                   std::to_string(ZEM_OPEN_OPTIONS_MIN_SIZE) + " of the first version");
        EXPECT_STREQ(fileWhy.text, memoryWhy.text);
    }
    zemClose(fromMemory);
    zemClose(fromFile);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoaderOptionsSize, ::testing::ValuesIn(kOptionsSizes),
                         [](const ::testing::TestParamInfo<OptionsSizeCase>& testInfo) { return testInfo.param.name; });

TEST(LoaderOptions, TheFirstVersionEndsAfterMaxBytes) {
    // Programs compiled against the first version state this size. If members are added to the
    // struct, the minimum has to stay at the end of maxBytes, or those programs would be refused.
    EXPECT_EQ(ZEM_OPEN_OPTIONS_MIN_SIZE, offsetof(ZemOpenOptions, maxBytes) + sizeof(std::uint64_t));
    EXPECT_EQ(offsetof(ZemOpenOptions, size), 0U);
    const ZemOpenOptions defaults = ZEM_OPEN_OPTIONS_INIT;
    EXPECT_EQ(defaults.size, sizeof(ZemOpenOptions));
    EXPECT_EQ(defaults.allocator, nullptr);
    EXPECT_EQ(defaults.maxBytes, 0U);
}

TEST(LoaderOptions, MaxBytesHoldsAFileAsZemOpenFileWithinDoes) {
    const Bytes whole = workedArchive();  // 1108 bytes
    TempDir dir;
    writeBytes(dir / "w.ZEM", whole);
    // A budget that ends with the header, one that is a single byte short, and one that fits
    // exactly. zemOpenFileWithin supplies the expected code and text, so the two calls are held to
    // each other.
    for (const std::uint64_t budget : {std::uint64_t{12}, std::uint64_t{1107}, std::uint64_t{1108}}) {
        ZemOpenOptions options = ZEM_OPEN_OPTIONS_INIT;
        options.maxBytes = budget;
        ZemArchive* within = nullptr;
        ZemDiagnostic withinWhy{};
        const ZemError expected = zemOpenFileWithin((dir / "w.ZEM").c_str(), budget, &within, &withinWhy);
        ZemArchive* ex = nullptr;
        ZemDiagnostic exWhy{};
        EXPECT_EQ(zemOpenFileEx((dir / "w.ZEM").c_str(), &options, &ex, &exWhy), expected) << budget;
        EXPECT_STREQ(exWhy.text, withinWhy.text);
        EXPECT_EQ(ex != nullptr, expected == ZEM_OK);
        zemClose(within);
        zemClose(ex);
    }
    // No budget: the whole file, as zemOpenFile holds it.
    ZemOpenOptions unlimited = ZEM_OPEN_OPTIONS_INIT;
    ZemArchive* archive = nullptr;
    ZemDiagnostic why{};
    // The initializer leaves maxBytes at 0, which means no limit, not a limit of zero bytes.
    EXPECT_EQ(zemOpenFileEx((dir / "w.ZEM").c_str(), &unlimited, &archive, &why), ZEM_OK) << why.text;
    EXPECT_EQ(zemArchiveSize(archive), whole.size());
    zemClose(archive);
}

TEST(LoaderOptions, AnAllocatorWithoutAllocateOrReleaseIsRefused) {
    const Bytes bytes = workedArchive();
    // Each allocator is zeroed and then given just one of the two required functions. A missing
    // reallocate is not the reason for the refusal, as the message compared below shows.
    ZemAllocator noRelease{};
    noRelease.allocate = [](void*, std::size_t size) { return std::malloc(size); };
    ZemAllocator noAllocate{};
    noAllocate.release = [](void*, void* block, std::size_t) { std::free(block); };
    for (const ZemAllocator* allocator : {&noRelease, &noAllocate}) {
        ZemOpenOptions options = ZEM_OPEN_OPTIONS_INIT;
        options.allocator = allocator;
        ZemArchive* archive = nullptr;
        ZemDiagnostic why{};
        EXPECT_EQ(zemOpenMemoryEx(bytes.data(), bytes.size(), &options, &archive, &why), ZEM_E_ARGUMENT);
        EXPECT_EQ(archive, nullptr);
        EXPECT_STREQ(why.text, "at byte 0: an allocator without allocate or release");
    }
}

// Every prefix of a small archive, each in an allocation of exactly its size, so that
// a read past the end would be caught by the sanitizer build.
TEST(LoaderTruncation, EveryPrefixIsRejectedWithoutReadingPastIt) {
    PatternPixels deep = deepPattern(24);
    const Bytes whole = buildArchive({workedRunCodedRecord(), workedShortRecord(), encodeRecord(deep)}, zeroPalette());
    // The ends of the palette, the first record and the second: 1036, 1088 and 1108. A cut there
    // leaves whole records, so the sole complaint can be that the count promises 3. A cut
    // elsewhere past 1036 lands inside a record and truncates it.
    const std::size_t boundaries[] = {kFirstRecord, kFirstRecord + 52, kFirstRecord + 72};
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // For length 0 the pointer is null, so the loader is also asked to check an empty block
        // with no address.
        std::unique_ptr<std::uint8_t[]> exact(length > 0 ? new std::uint8_t[length] : nullptr);
        if (length > 0) {
            std::memcpy(exact.get(), whole.data(), length);
        }
        ZemDiagnostic diagnostic{};
        const ZemError code = zemCheckMemory(exact.get(), length, &diagnostic);
        ZemError expected = ZEM_E_RECORD_TRUNCATED;
        if (length < kFirstRecord) {
            expected = ZEM_E_TOO_SHORT;
        } else if (std::find(std::begin(boundaries), std::end(boundaries), length) != std::end(boundaries)) {
            expected = ZEM_E_COUNT_MISMATCH;
        }
        ASSERT_EQ(code, expected) << "length " << length << ": " << diagnostic.text;
    }
    EXPECT_EQ(zemCheckMemory(whole.data(), whole.size(), nullptr), ZEM_OK);
}

// Every byte of the records set to a few telling values: the loader either rejects the
// archive or decodes every pattern, and never reads outside the exact allocation.
TEST(LoaderTruncation, CorruptedBytesNeverReadOutsideTheData) {
    const Bytes whole =
        buildArchive({workedRunCodedRecord(), workedShortRecord(), encodeRecord(deepPattern(32))}, zeroPalette());
    const std::uint8_t values[] = {0x00, 0x01, 0x04, 0x10, 0x7F, 0xFF};
    // Covers bytes 6 and 7, where the pattern count lies, then jumps to the first record. The
    // magic is left out because damage there would end each opening at once, and the palette
    // because it is not part of the records.
    for (std::size_t at = 6; at < whole.size(); at = at == 7 ? kFirstRecord : at + 1) {
        for (std::uint8_t value : values) {
            std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[whole.size()]);
            std::memcpy(exact.get(), whole.data(), whole.size());
            exact[at] = value;
            ZemArchive* archive = nullptr;
            // A rejection is a fine outcome here. Some values equal the byte they replace and
            // leave the archive sound, so the decoding below does get exercised.
            if (zemOpenMemory(exact.get(), whole.size(), &archive, nullptr) != ZEM_OK) {
                continue;
            }
            // Whatever the loader accepted must also decode without error: the rows have to be
            // checked fully when the archive is opened, not first when a pattern is decoded.
            for (std::uint32_t k = 0; k < zemPatternCount(archive); ++k) {
                Bytes pixels(zemPixelBufferSize(archive, k));
                Bytes mask(zemMaskBufferSize(archive, k));
                Bytes rgba(mask.size() * 4U);
                ASSERT_EQ(zemDecodePattern(archive, k, pixels.data(), pixels.size(), mask.data(), mask.size()), ZEM_OK);
                ASSERT_EQ(zemDecodeRgba(archive, k, rgba.data(), rgba.size()), ZEM_OK);
            }
            zemClose(archive);
        }
    }
}

// ---- a file read as a stream --------------------------------------------------------

namespace {

// A pipe holding `bytes` (less than a pipe holds) and then its end. The loader opens it
// by name while the test keeps the read end, so the bytes left unread can be counted.
class FilledPipe {
public:
    // Writes everything before anyone reads, so more bytes than the pipe can hold would block the
    // test for good. The write end is then closed, because a reader sees the end of the data only
    // once no writer is left.
    explicit FilledPipe(const Bytes& bytes) {
        int fds[2] = {-1, -1};
        EXPECT_EQ(::pipe(fds), 0);
        readEnd_ = fds[0];
        EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fds[1]);
    }
    ~FilledPipe() { ::close(readEnd_); }
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;

    // Opening this name gives the loader a descriptor of its own on the same pipe. Bytes it reads
    // are gone from the pipe, and its closing leaves readEnd_ open.
    std::string path() const { return "/dev/fd/" + std::to_string(readEnd_); }

    // Counts by reading the pipe empty, so it gives the remaining number once and 0 after that.
    // Call it when the loader is done.
    std::size_t unread() const {
        std::size_t count = 0;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(readEnd_, buffer, sizeof buffer)) > 0) {
            count += static_cast<std::size_t>(got);
        }
        return count;
    }

private:
    int readEnd_ = -1;
};

constexpr std::size_t kStreamBytes = 4096;

struct StreamCase {
    const char* name;
    Bytes (*make)();  // padded with zero bytes to kStreamBytes
    ZemError code;
    std::size_t read;  // bytes the loader takes from the pipe
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.name;
}

// The read counts pin down how far the loader may look ahead: 12 bytes for the header, 12 for the
// start of a head, then one record at a time. Bytes taken beyond the fault would leave fewer in
// the pipe than expected.
const StreamCase kStreamCases[] = {
    {"no archive: only the header is read", [] { return Bytes(kStreamBytes, 'X'); }, ZEM_E_MAGIC, 12},
    {"a bad head: read to the head's first 12 bytes", [] { return withByte(kFirstRecord, 3); }, ZEM_E_HEADER_SIZE,
     kFirstRecord + 12},
    {"a bad row: read to the end of its record", [] { return withByte(kSecond + 14, 2); }, ZEM_E_ROW_INCOMPLETE,
     kSecond + 20},
    {"zero bytes after the last record: read to the end", workedArchive, ZEM_E_TRAILING_DATA, kStreamBytes},
};

}  // namespace

class LoaderStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(LoaderStreams, ReadNoFurtherThanTheFault) {
    const StreamCase& c = GetParam();
    Bytes bytes = c.make();
    // The padding gives the pipe a known total. It also means there is more to read behind each
    // fault, so stopping early can be told from reaching the end.
    bytes.resize(kStreamBytes, 0);
    FilledPipe pipe(bytes);
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    EXPECT_EQ(zemOpenFile(pipe.path().c_str(), &archive, &diagnostic), c.code) << diagnostic.text;
    EXPECT_EQ(archive, nullptr);
    EXPECT_EQ(pipe.unread(), kStreamBytes - c.read);
}

INSTANTIATE_TEST_SUITE_P(Faults, LoaderStreams, ::testing::ValuesIn(kStreamCases),
                         [](const ::testing::TestParamInfo<StreamCase>& testInfo) {
                             std::string name;
                             for (const char* p = testInfo.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(LoaderStreams, ASoundArchiveFromAPipeOpens) {
    FilledPipe pipe(workedArchive());
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    // The budget is exactly the archive's size. Finding the end of the pipe must not count as
    // going past it.
    ASSERT_EQ(zemOpenFileWithin(pipe.path().c_str(), workedArchive().size(), &archive, &diagnostic), ZEM_OK)
        << diagnostic.text;
    EXPECT_EQ(zemArchiveSize(archive), workedArchive().size());
    // The temporary Opened lives until the end of the full expression, so its archive is still
    // open while decode runs.
    EXPECT_EQ(decode(archive, 1).pixels, decode(Opened(workedArchive()).archive, 1).pixels);
    zemClose(archive);
}

struct BudgetCase {
    std::size_t budget;
    ZemError code;
    const char* text;
};

// Shows which pattern is named when the budget runs out: at 1107 the second record lacks its last
// byte, at 1036 the first has not begun, and at 12 the palette is still to come, so no pattern is
// named.
TEST(LoaderStreams, TheBudgetIsTheMostOfTheFileHeld) {
    const Bytes whole = workedArchive();  // 1108 bytes; the second record from 1088
    ASSERT_EQ(whole.size(), 1108U);
    TempDir dir;
    writeBytes(dir / "w.ZEM", whole);
    const BudgetCase cases[] = {
        {1108, ZEM_OK, ""},
        {1107, ZEM_E_TOO_LARGE, "pattern 1 at byte 1107: the data goes on past the memory budget of 1107 bytes"},
        {1036, ZEM_E_TOO_LARGE, "pattern 0 at byte 1036: the data goes on past the memory budget of 1036 bytes"},
        {12, ZEM_E_TOO_LARGE, "at byte 12: the data goes on past the memory budget of 12 bytes"},
    };
    for (const BudgetCase& c : cases) {
        ZemArchive* archive = nullptr;
        ZemDiagnostic diagnostic{};
        EXPECT_EQ(zemOpenFileWithin((dir / "w.ZEM").c_str(), c.budget, &archive, &diagnostic), c.code) << c.budget;
        // On success the text is expected to be empty, as the zeroed diagnostic was before the
        // call.
        EXPECT_STREQ(diagnostic.text, c.text);
        EXPECT_EQ(archive != nullptr, c.code == ZEM_OK);
        zemClose(archive);
    }
}
