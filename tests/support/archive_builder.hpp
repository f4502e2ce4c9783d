// Builds pattern archives byte by byte from their layout, for tests of the reading side:
// records from pixels (encoded the way the converter encodes rows), the two worked
// records of the format, and whole archives around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {

// One pattern as pixels, top row first, rows packed (width x bytes per pixel each).
struct PatternPixels {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bitsPerPixel = 8;
    Bytes pixels;  // stored pixel bytes of every pixel
    Bytes opaque;  // one byte per pixel: 1 opaque, 0 transparent
    std::uint16_t tcolor = 0xFFFF;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    std::uint16_t divHeight = 0;  // 0: the height
    bool withName = false;        // 8-bit: carry a name block (deep records always do)
    std::string name;
    std::uint8_t keyBlue = 0;
    std::uint8_t keyGreen = 0;
    std::uint8_t keyRed = 0;
};

// Encodes a record: rows with a transparent pixel as segments of skipped and stored bytes,
// other patterns as one segment per row; the short form when the pattern allows it.
Bytes encodeRecord(const PatternPixels& pattern);

// The worked run-coded record: 4 x 2, named AB, transparent index 0; 52 bytes.
Bytes workedRunCodedRecord();
// The worked short-form record: 3 x 1, indices 3, 4, 6, no transparent value; 20 bytes.
Bytes workedShortRecord();

// A palette of 256 entries (blue, green, red, flag), 1024 bytes, all zero.
Bytes zeroPalette();
void setPaletteEntry(Bytes& palette, unsigned index, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t flag = 0);

// Header (with patternCount), palette and the records back to back.
Bytes buildArchive(const std::vector<Bytes>& records, const Bytes& palette);
Bytes buildArchive(std::uint16_t patternCount, const std::vector<Bytes>& records, const Bytes& palette);

}  // namespace zem::test
