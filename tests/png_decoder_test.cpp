// The PNG decoder on its own: every color type, depth and interlace against the BMP
// that holds the same picture (written by the BMP fixture writer, whose packing is
// independent of the decoder), the tRNS and alpha facts, and a table of bad files,
// each failing with its own reason.
#include "readers/png_decoder.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/bmp_fixture.hpp"
#include "support/png_fixture.hpp"

namespace zem {
namespace {

using test::Bytes;
using test::PngChunk;
using test::PngFixture;

// 64 MiB, the limit given to decodePng wherever a case does not set its own. The pictures built
// here need far less, so a failure under it has another reason than memory.
constexpr std::uint64_t kBudget = std::uint64_t{64} << 20;

// A picture with every sample value of the depth in use, in a pattern that differs
// from row to row.
PngFixture picture(std::uint8_t colorType, std::uint8_t depth, bool interlaced, std::uint32_t width = 13,
                   std::uint32_t height = 7) {
    // Palette alpha and key color are left unset, so a picture has no tRNS facts unless a test
    // adds them afterwards.
    PngFixture f;
    f.width = width;
    f.height = height;
    f.colorType = colorType;
    f.bitDepth = depth;
    f.interlaced = interlaced;
    const std::uint32_t channels = test::pngChannels(colorType);
    // The count of distinct sample values: 4 at depth 2, 256 at depth 8, 65536 at depth 16.
    // Palette pictures stop at 256 because an index has to name a table entry.
    const std::uint32_t range = colorType == 3 ? (1U << std::min<std::uint32_t>(depth, 8)) : (1U << depth);
    if (colorType == 3) {
        for (std::uint32_t i = 0; i < range; ++i) {
            // Red and blue wrap past 255 (entry 7 has red 264, stored as 8), but green runs down
            // from 255 without repeating. No two entries are equal, so a shifted or swapped table
            // cannot compare as equal.
            f.palette.push_back({static_cast<std::uint8_t>(i * 37 + 5), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i * 11)});
        }
    }
    for (std::uint32_t i = 0; i < width * height * channels; ++i) {
        // The product wraps modulo 2^32, which is defined for unsigned values, so the samples are
        // the same in every run. The shift drops the low bits before the remainder is taken:
        // sample 1 gives 20737779, and modulo 256 that is 243.
        f.samples.push_back(static_cast<std::uint16_t>((i * 2654435761U >> 7U) % range));
    }
    return f;
}

// One PNG layout and the BMP depth its decoded rows must have. The two differ where the decoder
// has to repack: 2-bit samples widen to 4 bits and 16-bit ones shrink to 8.
struct TypeCase {
    std::uint8_t colorType;
    std::uint8_t depth;
    std::uint32_t bmpBits;
};

// The second parameter is the interlace flag. Both variants are held to the same expected rows, so
// the order in which the file stores its pixels must not show in the result.
class PngLayout : public ::testing::TestWithParam<std::tuple<TypeCase, bool>> {};

// The decoded rows and table are the rows and table of the BMP of the same picture.
TEST_P(PngLayout, RowsAndTableMatchTheBmpOfTheSamePicture) {
    const auto [type, interlaced] = GetParam();
    const PngFixture f = picture(type.colorType, type.depth, interlaced);
    PngImage image;
    // An assertion, not an expectation: the header and rows read below mean nothing after a failed
    // decode.
    ASSERT_EQ(decodePng(test::makePng(f), kBudget, image), PngFailure::none);
    const PngHeader& h = image.header;
    EXPECT_EQ(h.width, f.width);
    EXPECT_EQ(h.height, f.height);
    EXPECT_EQ(h.bitsPerPixel, type.bmpBits);
    EXPECT_EQ(h.interlaced, interlaced);

    test::BmpFixture bmpFixture = test::bmpOfPng(f);
    // The row comparison covers the whole stride, including the bytes after the last pixel, so
    // this has to be settled before the BMP is built.
    bmpFixture.rowPadding = 0;
    const Bytes bmp = test::makeBmp(bmpFixture);
    // A BMP table entry takes four bytes, the fourth being unused. Without a table this is 0, and
    // the memcmp below then compares nothing and passes.
    const std::size_t tableBytes = bmpFixture.palette.size() * 4;
    ASSERT_EQ(h.tableEntries, bmpFixture.palette.size());
    // The table begins at byte 54, after the 14-byte file header and the 40-byte info header; the
    // pixel rows follow it directly.
    EXPECT_EQ(0, std::memcmp(h.colorTable.data(), bmp.data() + 54, tableBytes));
    // Rows are rounded up to whole 32-bit words. The 13 pixels at 4 bits are 52 bits, so 83 / 32
    // gives 2 words or 8 bytes; at 24 bits they are 312 bits and take 40 bytes.
    const std::size_t stride = ((f.width * type.bmpBits + 31) / 32) * 4;
    ASSERT_EQ(h.stride, stride);
    for (std::uint32_t y = 0; y < f.height; ++y) {
        // The BMP stores its bottom row first, while row(0) of the decoded image is the top one.
        // With 7 rows, y = 0 is therefore found 6 strides into the pixel data.
        const std::uint8_t* expected = bmp.data() + 54 + tableBytes + (f.height - 1 - y) * stride;
        EXPECT_EQ(0, std::memcmp(image.row(y), expected, stride)) << "row " << y;
    }
    // Only the color types with an alpha channel get a mask here, since the picture has no key
    // color that could call for one.
    const bool alpha = type.colorType == 4 || type.colorType == 6;
    EXPECT_EQ(h.hasAlphaMask, alpha);
    EXPECT_EQ(h.transparentIndex, kNoTransparentIndex);
}

// Each pairing of color type and depth that PNG allows, 15 in all, which makes 30 tests with the
// two interlace settings.
const TypeCase kTypes[] = {
    {3, 1, 1},  {3, 2, 4},   {3, 4, 4},  {3, 8, 8},                             // palette
    {0, 1, 1},  {0, 2, 4},   {0, 4, 4},  {0, 8, 8},   {0, 16, 8},               // grey
    {2, 8, 24}, {2, 16, 24}, {4, 8, 24}, {4, 16, 24}, {6, 8, 24}, {6, 16, 24},  // true color, alpha
};

INSTANTIATE_TEST_SUITE_P(EveryTypeDepthAndInterlace, PngLayout,
                         ::testing::Combine(::testing::ValuesIn(kTypes), ::testing::Bool()), [](const auto& testInfo) {
                             // Test names must be unique and made of letters, digits and
                             // underscores; this gives names such as type3_depth2_adam7.
                             // std::to_string takes the 8-bit fields as integers, so they come out
                             // as digits, not characters.
                             const TypeCase& type = std::get<0>(testInfo.param);
                             return "type" + std::to_string(type.colorType) + "_depth" + std::to_string(type.depth) +
                                    (std::get<1>(testInfo.param) ? "_adam7" : "_plain");
                         });

// ---------------------------------------------------------------- transparency

TEST(PngTransparency, PaletteTakesTheFirstClearEntryAndFoldsTheOthersIntoIt) {
    PngFixture f = picture(3, 4, false, 8, 2);
    // An alpha of 128 or more counts as opaque. Entry 1 at 200 therefore stays, and entry 2 at 127
    // is the first clear one, although entry 4 has a lower alpha.
    f.paletteAlpha = {255, 200, 127, 255, 0, 128, 3};
    f.samples = {0, 1, 2, 3, 4, 5, 6, 7, 6, 4, 2, 0, 1, 3, 5, 7};
    PngImage image;
    ASSERT_EQ(decodePng(test::makePng(f), kBudget, image), PngFailure::none);
    EXPECT_EQ(image.header.transparentIndex, 2);
    EXPECT_FALSE(image.header.hasAlphaMask);
    // 4 and 6 are below 128 as well: delivered as 2. 5 (alpha 128) and 7 (no alpha) stay.
    const std::uint8_t top[] = {0x01, 0x23, 0x25, 0x27};
    // Indices 6, 4, 2, 0 become 2, 2, 2, 0, and 1, 3, 5, 7 stay as they are. Two indices share a
    // byte, the left pixel in the high half.
    const std::uint8_t bottom[] = {0x22, 0x20, 0x13, 0x57};
    EXPECT_EQ(0, std::memcmp(image.row(0), top, 4));
    EXPECT_EQ(0, std::memcmp(image.row(1), bottom, 4));
}

TEST(PngTransparency, PaletteFoldingKeepsTwoBitIndicesPacked) {
    // Interlacing spreads this single row over four Adam7 passes, so folding must work on pixels
    // that do not arrive from left to right.
    PngFixture f = picture(3, 2, true, 5, 1);
    f.paletteAlpha = {0, 255, 10};
    f.samples = {0, 1, 2, 3, 2};
    PngImage image;
    ASSERT_EQ(decodePng(test::makePng(f), kBudget, image), PngFailure::none);
    EXPECT_EQ(image.header.transparentIndex, 0);
    // Entry 2 (alpha 10) folds into entry 0, giving 0, 1, 0, 3, 0. The five indices, widened to 4
    // bits, fill two and a half bytes; the rest of the 4-byte row is zero.
    const std::uint8_t row[] = {0x01, 0x03, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(image.row(0), row, 4));
}

TEST(PngTransparency, GreyKeyBecomesTheTransparentIndex) {
    PngFixture grey8 = picture(0, 8, false);
    grey8.keyColor = std::array<std::uint16_t, 3>{77, 0, 0};
    PngFixture grey16 = picture(0, 16, false);
    // Grey at 16 bits is delivered as 8-bit indices, so the key shrinks with the samples: 0x12FF
    // becomes index 0x12, its high byte.
    grey16.keyColor = std::array<std::uint16_t, 3>{0x12FF, 0, 0};
    PngFixture grey2 = picture(0, 2, false);
    // Widening to 4 bits does not scale the value: key 3 remains index 3.
    grey2.keyColor = std::array<std::uint16_t, 3>{3, 0, 0};
    for (const auto& [fixture, index] : {std::pair{grey8, 77}, std::pair{grey16, 0x12}, std::pair{grey2, 3}}) {
        PngImage image;
        ASSERT_EQ(decodePng(test::makePng(fixture), kBudget, image), PngFailure::none);
        EXPECT_EQ(image.header.transparentIndex, index);
        // For grey pictures the index alone carries the transparency. A mask is needed only where
        // pixels have no index, as in the true color cases below.
        EXPECT_FALSE(image.header.hasAlphaMask);
    }
}

// One row of four pixels; the mask marks the expected ones.
struct MaskCase {
    const char* name;
    std::uint8_t colorType;
    std::uint8_t depth;
    // Samples are interleaved by channel, so the four pixels take 16 values for RGBA, 8 for grey
    // with alpha and 12 for RGB.
    std::vector<std::uint16_t> samples;
    std::optional<std::array<std::uint16_t, 3>> key;
    // One byte for each pixel, 1 where it is transparent and 0 where it is not.
    std::array<std::uint8_t, 4> mask;
};

TEST(PngTransparency, AlphaBelow128AndTheTrnsColorMarkTheMask) {
    // The alpha cases sit on both sides of the threshold: 127 is masked and 128 is not, and at 16
    // bits 0x7FFF is masked and 0x8000 is not. The key cases include a pixel that differs from the
    // key by one in a single channel, which must stay visible.
    const MaskCase cases[] = {
        {"rgba8", 6, 8, {1, 2, 3, 0, 1, 2, 3, 127, 1, 2, 3, 128, 1, 2, 3, 255}, std::nullopt, {1, 1, 0, 0}},
        {"rgba16", 6, 16, {1, 2, 3, 0x7FFF, 1, 2, 3, 0x8000, 1, 2, 3, 0x80FF, 1, 2, 3, 0}, std::nullopt, {1, 0, 0, 1}},
        {"grey-alpha8", 4, 8, {9, 127, 9, 128, 9, 0, 9, 255}, std::nullopt, {1, 0, 1, 0}},
        {"grey-alpha16", 4, 16, {9, 0x7F00, 9, 0x8000, 9, 0, 9, 0xFFFF}, std::nullopt, {1, 0, 1, 0}},
        {"rgb8-key", 2, 8, {10, 20, 30, 10, 20, 31, 10, 20, 30, 0, 0, 0}, {{10, 20, 30}}, {1, 0, 1, 0}},
        // 16 bits compare the whole sample: the same high bytes do not match.
        {"rgb16-key",
         2,
         16,
         {0x0A01, 0x1402, 0x1E03, 0x0A00, 0x1402, 0x1E03, 0x0A01, 0x1402, 0x1E03, 0, 0, 0},
         {{0x0A01, 0x1402, 0x1E03}},
         {1, 0, 1, 0}},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        PngFixture f;
        f.width = 4;
        f.colorType = c.colorType;
        f.bitDepth = c.depth;
        f.samples = c.samples;
        f.keyColor = c.key;
        PngImage image;
        ASSERT_EQ(decodePng(test::makePng(f), kBudget, image), PngFailure::none);
        // Stops the case before maskRow is read from an image that has no mask.
        ASSERT_TRUE(image.header.hasAlphaMask);
        EXPECT_EQ(0, std::memcmp(image.maskRow(0), c.mask.data(), 4));
    }
}

// ---------------------------------------------------------------- bad input

Bytes withChunks(const PngFixture& f, void (*edit)(std::vector<PngChunk>&)) {
    // The edit is a plain function pointer, so the lambdas passed in cannot capture anything. A
    // chunk whose crc is empty gets a matching checksum when the file is joined; one with a value
    // keeps that value, right or wrong.
    std::vector<PngChunk> chunks = test::splitPngChunks(test::makePng(f));
    edit(chunks);
    return test::joinPngChunks(chunks);
}

std::size_t findChunk(const std::vector<PngChunk>& chunks, const std::string& type) {
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type == type) {
            return i;
        }
    }
    // The size means that no chunk matched. Callers index with the result directly, so the type
    // they ask for has to be present.
    return chunks.size();
}

// Expects IHDR as the first chunk. Its data holds the width in bytes 0 to 3 and the height in 4 to
// 7, high byte first, then the depth at 8, the color type at 9 and the interlace method at 12.
void setIhdr(std::vector<PngChunk>& chunks, std::size_t offset, std::uint8_t value) {
    chunks[0].data[offset] = value;
    // Without a fresh checksum the file would fail as badCrc before the changed value was looked
    // at.
    chunks[0].crc.reset();
}

struct BadCase {
    const char* name;
    Bytes file;
    PngFailure failure;
    std::uint64_t budget = kBudget;
};

// Works on its own copy, so the caller's file stays whole. The drop must not exceed the size, or
// the unsigned subtraction wraps to a huge length.
Bytes cut(Bytes bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Files that are no PNG, cut short, with bad checksums or chunks out of order.
std::vector<BadCase> badStructure() {
    const PngFixture plain = picture(3, 8, false, 40, 30);
    const Bytes good = test::makePng(plain);
    std::vector<BadCase> cases;
    cases.push_back({"empty", {}, PngFailure::notPng});
    cases.push_back({"a BMP", test::makeBmp8(2, 2, 1, {0, 0, 0, 0, 255, 255, 255, 0}), PngFailure::notPng});
    cases.push_back({"two bytes of text", {'h', 'i'}, PngFailure::notPng});
    cases.push_back({"signature only", Bytes(good.begin(), good.begin() + 8), PngFailure::truncated});
    // Byte 20 lies four bytes into the IHDR data, after the 8-byte signature and the chunk's
    // length and type.
    cases.push_back({"cut in IHDR", Bytes(good.begin(), good.begin() + 20), PngFailure::truncated});
    cases.push_back({"cut in IDAT", cut(good, 40), PngFailure::truncated});
    // An IEND chunk is 12 bytes: length, type and checksum with no data. Dropping 12 removes it
    // exactly, and dropping 5 leaves it unfinished; both count as a missing end, not as
    // truncation.
    cases.push_back({"no IEND", cut(good, 12), PngFailure::noEnd});
    cases.push_back({"cut in IEND", cut(good, 5), PngFailure::noEnd});
    cases.push_back({"IHDR checksum", withChunks(plain, [](auto& c) { c[0].crc = 1; }), PngFailure::badCrc});
    cases.push_back(
        {"IDAT checksum", withChunks(plain, [](auto& c) { c[findChunk(c, "IDAT")].crc = 1; }), PngFailure::badCrc});
    cases.push_back({"IDAT before PLTE",
                     withChunks(plain, [](auto& c) { std::swap(c[findChunk(c, "PLTE")], c[findChunk(c, "IDAT")]); }),
                     PngFailure::badChunkOrder});
    cases.push_back({"no PLTE", withChunks(plain, [](auto& c) { c.erase(c.begin() + 1); }), PngFailure::badChunkOrder});
    cases.push_back({"PLTE after tRNS and again",
                     withChunks(plain,
                                [](auto& c) {
                                    // The order becomes IHDR, PLTE, tRNS, PLTE. The second insert
                                    // copies an element of the same vector, which std::vector
                                    // allows.
                                    c.insert(c.begin() + 2, PngChunk{"tRNS", {0, 255}, std::nullopt});
                                    c.insert(c.begin() + 3, c[1]);
                                }),
                     PngFailure::badChunkOrder});
    cases.push_back({"IHDR not first",
                     withChunks(plain,
                                [](auto& c) {
                                    // Thirteen bytes is also the length of an IHDR, so only the
                                    // chunk type tells the two apart.
                                    c.insert(c.begin(), PngChunk{"tEXt", Bytes(13, 'a'), std::nullopt});
                                }),
                     PngFailure::badChunkOrder});
    return cases;
}

// Types and depths outside the standard, sizes over the limits, damaged data.
std::vector<BadCase> badContents() {
    const PngFixture plain = picture(3, 8, false, 40, 30);
    std::vector<BadCase> cases;
    cases.push_back({"depth 3", withChunks(plain, [](auto& c) { setIhdr(c, 8, 3); }), PngFailure::unsupportedType});
    cases.push_back(
        {"palette at 16 bits", withChunks(plain, [](auto& c) { setIhdr(c, 8, 16); }), PngFailure::unsupportedType});
    cases.push_back(
        {"color type 5", withChunks(plain, [](auto& c) { setIhdr(c, 9, 5); }), PngFailure::unsupportedType});
    cases.push_back(
        {"interlace method 2", withChunks(plain, [](auto& c) { setIhdr(c, 12, 2); }), PngFailure::unsupportedType});
    cases.push_back({"unknown critical chunk",
                     withChunks(plain,
                                [](auto& c) {
                                    // The capital first letter marks a chunk as critical, so a
                                    // decoder that does not know it may not skip it.
                                    c.insert(c.begin() + 2, PngChunk{"ZEMx", {1, 2, 3}, std::nullopt});
                                }),
                     PngFailure::unknownCritical});
    cases.push_back({"PLTE of four bytes",
                     withChunks(plain,
                                [](auto& c) {
                                    // A palette is a list of 3-byte colors, so its length must be
                                    // a multiple of three.
                                    c[findChunk(c, "PLTE")].data.resize(4);
                                    c[findChunk(c, "PLTE")].crc.reset();
                                }),
                     PngFailure::badPalette});
    // Width 2^24 + 1: over the image limit.
    cases.push_back({"wider than the limit",
                     withChunks(plain,
                                [](auto& c) {
                                    setIhdr(c, 0, 1);
                                    setIhdr(c, 1, 0);
                                    setIhdr(c, 2, 0);
                                    setIhdr(c, 3, 1);
                                }),
                     PngFailure::tooLarge});
    // 100000 x 100000 in a file of a few hundred bytes: it cannot inflate that far.
    cases.push_back({"100000 x 100000 in a small file",
                     withChunks(plain,
                                [](auto& c) {
                                    // The offsets 0 and 4 are the starts of width and height.
                                    // 100000 is 0x000186A0, and the top byte is already 0. At 8
                                    // bits the image would also pass the budget, so the expected
                                    // reason fixes which of the two is reported.
                                    for (std::size_t at : {0U, 4U}) {
                                        setIhdr(c, at + 1, 0x01);
                                        setIhdr(c, at + 2, 0x86);
                                        setIhdr(c, at + 3, 0xA0);
                                    }
                                }),
                     PngFailure::truncated});
    // The width is 40, held in its lowest byte alone, so clearing that byte makes it zero.
    cases.push_back({"zero width", withChunks(plain, [](auto& c) { setIhdr(c, 3, 0); }), PngFailure::corrupt});
    cases.push_back({"image data not deflate",
                     withChunks(plain,
                                [](auto& c) {
                                    PngChunk& idat = c[findChunk(c, "IDAT")];
                                    // The two bytes of zlib header are kept, so the fault lies in
                                    // the deflate data: a first byte of 0xFF announces the
                                    // reserved block type.
                                    std::fill(idat.data.begin() + 2, idat.data.end(), 0xFF);
                                    idat.crc.reset();
                                }),
                     PngFailure::corrupt});
    // 4096 x 4096 zero bytes deflate to about 16 KiB: the file can hold them, the
    // budget cannot.
    PngFixture bomb;
    bomb.width = 4096;
    bomb.height = 4096;
    bomb.colorType = 0;
    // The decoded rows need 16 MiB against a budget of 8 MiB.
    cases.push_back({"within the file, over the budget", test::makePng(bomb), PngFailure::outOfMemory, 8U << 20U});
    // A text chunk that inflates past the chunk limit, and more chunks than allowed.
    PngFixture textBomb = plain;
    // One byte over the limit once inflated. A run of one letter compresses to far less, so the
    // stored chunk is small and it is the inflated length that must be caught.
    textBomb.compressedText = std::string(kPngChunkSizeLimit + 1, 'x');
    cases.push_back({"zTXt inflating past the chunk limit", test::makePng(textBomb), PngFailure::tooLarge});
    cases.push_back(
        {"too many chunks",
         withChunks(plain,
                    [](auto& c) {
                        // As many copies as the limit allows, on top of the picture's own chunks.
                        c.insert(c.begin() + 1, kPngChunkCountLimit, PngChunk{"tEXt", {'a', 0, 'b'}, std::nullopt});
                    }),
         PngFailure::tooLarge});
    return cases;
}

TEST(PngBadInput, EveryFaultFailsWithItsReason) {
    std::vector<BadCase> cases = badStructure();
    for (BadCase& c : badContents()) {
        cases.push_back(std::move(c));
    }
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        PngImage image;
        const PngFailure failure = decodePng(c.file, c.budget, image);
        // Comparing names makes a mismatch print the two reasons in words.
        EXPECT_EQ(pngFailureName(failure), pngFailureName(c.failure));
    }
}

TEST(PngBadInput, AncillaryChunksAndTheirChecksumsAreIgnored) {
    const PngFixture plain = picture(2, 8, false);
    PngImage expected;
    ASSERT_EQ(decodePng(test::makePng(plain), kBudget, expected), PngFailure::none);
    const Bytes edited = withChunks(plain, [](auto& c) {
        // Inserted directly after IHDR, which has to stay first. Equal rows at the end show that
        // the gamma value does not alter the samples.
        c.insert(c.begin() + 1, PngChunk{"gAMA", {0, 0, 0xB1, 0x8F}, std::nullopt});
        c.insert(c.begin() + 1, PngChunk{"sRGB", {0}, std::nullopt});
        // The position before the last chunk keeps IEND at the end. The same kind of wrong
        // checksum on IHDR or IDAT fails the file.
        c.insert(c.end() - 1, PngChunk{"tEXt", {'a', 0, 'b'}, 7});  // wrong checksum
        c.insert(c.end() - 1, PngChunk{"tIME", {7, 0xEA, 12, 16, 9, 30, 0}, std::nullopt});
    });
    PngImage image;
    ASSERT_EQ(decodePng(edited, kBudget, image), PngFailure::none);
    EXPECT_TRUE(image.rows == expected.rows);
}

TEST(PngBadInput, StreamsReadLikeMemory) {
    // RGBA at 16 bits, interlaced, fills both the rows and the alpha mask, so both can be
    // compared.
    const PngFixture f = picture(6, 16, true);
    const Bytes bytes = test::makePng(f);
    PngImage fromMemory;
    ASSERT_EQ(decodePng(bytes, kBudget, fromMemory), PngFailure::none);
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    // C requires a reposition between writing a stream and reading it, and the decoder has to
    // start at the signature.
    std::rewind(stream);
    PngDecoder decoder;
    // Opening comes first and takes the length of the file; decode then fills the image under the
    // budget. The stream remains the test's to close.
    ASSERT_EQ(decoder.openStream(stream, bytes.size()), PngFailure::none);
    PngImage fromStream;
    ASSERT_EQ(decoder.decode(kBudget, fromStream), PngFailure::none);
    std::fclose(stream);
    EXPECT_TRUE(fromStream.rows == fromMemory.rows);
    EXPECT_TRUE(fromStream.alphaMask == fromMemory.alphaMask);
}

}  // namespace
}  // namespace zem
