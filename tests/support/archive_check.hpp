// Checks what the converter produced through the archive loader: an archive (or the
// pattern records alone, as an in-process run appends them) is opened and checked
// whole, and every pattern is decoded back to pixels and a transparency mask.
//
// The checks are GoogleTest assertion results, so a test writes
//     EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM"));
//     ASSERT_TRUE(soundArchive(bytes, &contents));
// and a failure carries the loader's own diagnostic (pattern, byte offset, reason).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {

// One archive palette entry as stored.
struct ArchiveColor {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t fillFlag = 0;
};

// One decoded pattern: what its record head says, and its pixels top row first.
struct DecodedPattern {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bitsPerPixel = 8;
    std::uint16_t tcolor = 0xFFFF;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    std::uint16_t divHeight = 0;
    bool shortForm = false;
    bool runCoded = false;
    bool hasName = false;
    std::string name;
    std::array<std::uint8_t, 3> keyColor{};  // blue, green, red; deep patterns only
    // width x height pixels of bitsPerPixel / 8 bytes, rows packed, top row first;
    // transparent pixels are zero bytes.
    Bytes pixels;
    // One byte per pixel, top row first: 1 opaque, 0 transparent.
    Bytes mask;

    std::uint32_t bytesPerPixel() const { return bitsPerPixel / 8U; }
    // The stored value of pixel (x, y from the top), little-endian over its bytes.
    std::uint32_t value(std::uint32_t x, std::uint32_t y) const;
    bool opaque(std::uint32_t x, std::uint32_t y) const { return mask[std::size_t{y} * width + x] != 0; }
};

struct ArchiveContents {
    std::uint32_t patternCount = 0;
    std::array<ArchiveColor, 256> palette{};
    std::vector<DecodedPattern> patterns;
};

// The whole archive in `archive` is sound; its decoded patterns go to `contents`.
::testing::AssertionResult soundArchive(const Bytes& archive, ArchiveContents* contents = nullptr);

// Likewise for the archive file `file` (which must exist).
::testing::AssertionResult soundArchiveFile(const std::filesystem::path& file, ArchiveContents* contents = nullptr);

// Pattern records without header and palette, as an in-process run leaves them: they
// are checked behind a header counting `patternCount` records and an all-zero palette.
::testing::AssertionResult soundRecords(const Bytes& records, std::uint32_t patternCount,
                                        ArchiveContents* contents = nullptr);

}  // namespace zem::test
