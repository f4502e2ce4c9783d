// The RowDecoder seam: a decoder over rows held in memory, as a new image format
// would deliver them, run through the shared fill. The same picture must decode the
// same whatever its stored form (24 or 32 bits, bottom-up or top-down), and the
// decoder's failures must come back as the run's failure lines.
#include "readers/row_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "palette/fixed_colors.hpp"
#include "readers/image_fill.hpp"
#include "support/test_support.hpp"
namespace zem {
namespace {

using test::sjisText;

using Bytes = std::vector<std::uint8_t>;

// A picture given top row first as 0xRRGGBB colors or palette indices.
using Picture = std::vector<std::vector<std::uint32_t>>;

// Stores `picture` as a decoder delivers it: padded rows, bottom row first unless
// top-down; `bits` 8 (indices), 24 or 32.
class MemoryDecoder final : public RowDecoder {
public:
    MemoryDecoder(const Picture& picture, std::uint32_t bits, bool topDown, Bytes table = {})
        : table_(std::move(table)) {
        header_.width = static_cast<std::uint32_t>(picture[0].size());
        header_.height = static_cast<std::uint32_t>(picture.size());
        header_.bitsPerPixel = bits;
        header_.topDown = topDown;
        header_.colorCount = static_cast<std::uint32_t>(table_.size() / 4);
        const std::size_t stride = paddedRowBytes(header_.width, bits).value_or(0);
        for (std::size_t n = 0; n < picture.size(); ++n) {
            const auto& row = picture[topDown ? n : picture.size() - 1 - n];
            Bytes stored(stride, 0xAB);  // padding the fill must ignore
            for (std::size_t x = 0; x < row.size(); ++x) {
                storePixel(stored, x, row[x], bits);
            }
            rows_.insert(rows_.end(), stored.begin(), stored.end());
        }
    }

    Status readHeader(bool, SourceHeader& header) override {
        header = header_;
        return failHeader_ ? Status::failure(msg::BmpCompressed) : Status::success();
    }
    bool holdsImage() override { return true; }
    Status readColorTable(std::span<std::uint8_t> into) override {
        std::copy(table_.begin(), table_.begin() + static_cast<std::ptrdiff_t>(into.size()), into.begin());
        return Status::success();
    }
    Status startRows() override { return Status::success(); }
    Status readRows(std::span<std::uint8_t> into) override {
        if (at_ + into.size() > rows_.size() - cutRows_) {
            return Status::failure(rowFailure_);
        }
        std::memcpy(into.data(), rows_.data() + at_, into.size());
        at_ += into.size();
        return Status::success();
    }

    // The file itself makes this index transparent (as a PNG's tRNS does).
    void nameTransparentIndex(std::int32_t index) { header_.transparentIndex = index; }

    bool failHeader_ = false;
    std::size_t cutRows_ = 0;                                // bytes held back at the end, as in a cut-off file
    Message<> rowFailure_ = msg::UnexpectedEnd;               // what a read past them fails with

private:
    static void storePixel(Bytes& stored, std::size_t x, std::uint32_t value, std::uint32_t bits) {
        if (bits == 8) {
            stored[x] = static_cast<std::uint8_t>(value);
            return;
        }
        const std::size_t bytes = bits / 8;
        stored[bytes * x] = static_cast<std::uint8_t>(value);
        stored[bytes * x + 1] = static_cast<std::uint8_t>(value >> 8);
        stored[bytes * x + 2] = static_cast<std::uint8_t>(value >> 16);
        if (bytes == 4) {
            stored[bytes * x + 3] = 0x5A;  // the ignored fourth byte
        }
    }

    SourceHeader header_;
    Bytes table_;
    Bytes rows_;
    std::size_t at_ = 0;
};

Picture samplePicture() {
    Picture picture;
    for (std::uint32_t y = 0; y < 5; ++y) {
        std::vector<std::uint32_t> row;
        for (std::uint32_t x = 0; x < 7; ++x) {
            row.push_back((x * 37 + y * 11) << 16 | (x * 5 + y * 51) << 8 | (255 - x * y * 7));
        }
        picture.push_back(row);
    }
    return picture;
}

// The rows of a decoded image, bottom row first, without their padding.
Bytes rowsOf(DecodedImage& image) {
    Bytes out;
    const std::size_t rowBytes = image.width * static_cast<std::size_t>(image.bitsPerPixel / 8);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.block.data() + y * image.rowBytes;
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

Status decode(MemoryDecoder& decoder, const ImageParams& params, DecodedImage& image) {
    ReaderMemory memory;
    return decodeRows(decoder, params, memory, image);
}

TEST(RowDecoder, StoredFormsOfOnePictureDecodeAlike) {
    const Picture picture = samplePicture();
    for (const std::int32_t depth : {8, 16, 24, 32}) {
        for (const std::uint32_t zoom : {1U, 2U}) {
            ImageParams params;
            params.halftone = true;
            params.bitsPerPixel = depth;
            params.zoom = zoom;
            params.geometry.cellWidth = 3;
            params.key.byColor = true;
            params.key.color = {0xFF, 0x00, 0x00, 0};  // the first pixel's color
            std::vector<Bytes> results;
            std::vector<std::int32_t> keys;
            for (const std::uint32_t bits : {24U, 32U}) {
                for (const bool topDown : {false, true}) {
                    MemoryDecoder decoder(picture, bits, topDown);
                    DecodedImage image;
                    ASSERT_TRUE(decode(decoder, params, image).ok()) << bits << " bits";
                    EXPECT_EQ(image.width, 7 * zoom);
                    EXPECT_EQ(image.height, 5 * zoom);
                    EXPECT_EQ(image.bitsPerPixel, depth);
                    results.push_back(rowsOf(image));
                    keys.push_back(image.key.index);
                }
            }
            for (std::size_t i = 1; i < results.size(); ++i) {
                EXPECT_EQ(results[i], results[0]) << "depth " << depth << " zoom " << zoom << " form " << i;
                EXPECT_EQ(keys[i], keys[0]) << "depth " << depth << " zoom " << zoom << " form " << i;
            }
        }
    }
}

TEST(RowDecoder, IndexedRowsKeepTheirIndicesAndTable) {
    const Picture picture = {{0, 1, 2}, {2, 1, 0}};
    const Bytes table = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    for (const bool topDown : {false, true}) {
        MemoryDecoder decoder(picture, 8, topDown, table);
        DecodedImage image;
        ImageParams params;
        ASSERT_TRUE(decode(decoder, params, image).ok());
        EXPECT_EQ(image.colorCount, 3U);
        EXPECT_EQ(Bytes(image.colors.data(), image.colors.data() + table.size()), table);
        // Bottom row first, each padded to 4 bytes with zeros.
        EXPECT_EQ(rowsOf(image), (Bytes{2, 1, 0, 0, 1, 2})) << topDown;
        EXPECT_EQ(image.block.data()[3], 0);
    }
}

// The image comes with the key the cutter takes: indexed images the key they were
// read with (the file's own transparent index before the statements'), converted
// images a key by value: the halftone marker at 8 bits, else the pixel value of the
// key color when it was found, -1 when not, or the index given.
TEST(RowDecoder, DecodedImageCarriesTheCuttersKey) {
    constexpr std::int32_t kNone = kNoTransparentIndex;
    constexpr std::array<std::uint8_t, 4> kFirstPixel{0xFF, 0x00, 0x00, 0};  // blue, of samplePicture
    constexpr std::array<std::uint8_t, 4> kAbsent{1, 2, 3, 0};
    struct Case {
        const char* what;
        std::int32_t depth;
        bool halftone;
        bool byColor;
        std::array<std::uint8_t, 4> color;
        std::int32_t index;
        std::int32_t fileIndex;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"indexed, the statements' index", 8, false, false, {}, 245, kNone, 245},
        {"indexed, the file's own index", 8, false, false, {}, 245, 2, 2},
        {"halftone, key color", 8, true, true, kFirstPixel, kNone, kNone, kHalftoneTransparentIndex},
        {"halftone, key index", 8, true, false, {}, 245, kNone, kHalftoneTransparentIndex},
        {"16 bits, key color found", 16, true, true, kFirstPixel, kNone, kNone, 0x1F},
        {"24 bits, key color found", 24, true, true, kFirstPixel, kNone, kNone, 0xFF},
        {"32 bits, key color absent", 32, true, true, kAbsent, kNone, kNone, kNone},
        {"24 bits, key index", 24, true, false, {}, 7, kNone, 7},
    };
    for (const Case& c : cases) {
        ImageParams params;
        params.halftone = c.halftone;
        params.bitsPerPixel = c.depth;
        params.key.byColor = c.byColor;
        params.key.color = c.color;
        params.key.index = c.index;
        const bool converted = params.converts();
        MemoryDecoder decoder = converted ? MemoryDecoder(samplePicture(), 24, false)
                                          : MemoryDecoder({{0, 1, 2}, {2, 1, 0}}, 8, false, Bytes(12, 0));
        decoder.nameTransparentIndex(c.fileIndex);
        DecodedImage image;
        ASSERT_TRUE(decode(decoder, params, image).ok()) << c.what;
        EXPECT_FALSE(image.key.byColor) << c.what;
        EXPECT_EQ(image.key.index, c.expected) << c.what;
    }
}

TEST(RowDecoder, FailuresBecomeTheRunsFailureLines) {
    const Picture picture = samplePicture();
    ImageParams params;
    params.bitsPerPixel = 24;
    {
        MemoryDecoder decoder(picture, 24, false);
        decoder.failHeader_ = true;
        DecodedImage image;
        const Status status = decode(decoder, params, image);
        EXPECT_EQ(status.message(), msg::BmpCompressed);
        EXPECT_EQ(messageKind(status.message()), MessageKind::Failure);
    }
    {
        MemoryDecoder decoder(picture, 24, false);
        decoder.cutRows_ = 1;
        DecodedImage image;
        EXPECT_EQ(sjisText(decode(decoder, params, image)), std::string(sjisText(msg::UnexpectedEnd)));
    }
    for (const std::uint32_t bits : {8U, 24U}) {
        // The format's own reason for a failed read comes back as it is.
        Message<> failure = msg::PngTruncated;
        MemoryDecoder decoder(picture, bits, false, Bytes(4 * 256, 0));
        decoder.cutRows_ = 1;
        decoder.rowFailure_ = failure;
        DecodedImage image;
        EXPECT_EQ(sjisText(decode(decoder, params, image)), std::string(sjisText(failure))) << bits;
    }
    {
        MemoryDecoder decoder(picture, 24, false);
        ReaderMemory memory;
        memory.memoryBudget = 100;
        DecodedImage image;
        EXPECT_EQ(sjisText(decodeRows(decoder, params, memory, image)), std::string(sjisText(msg::OutOfMemory)));
    }
}

}  // namespace
}  // namespace zem
