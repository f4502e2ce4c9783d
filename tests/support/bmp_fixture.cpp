/*
 * Serializes a BmpFixture into the bytes of a BMP file: file header, info header, color table,
 * then the pixel rows in stored order. makeBmp appends to one growing buffer, so the order of its
 * writes is the file layout, and packRow supplies the rows one at a time. Header values go out as
 * the fixture gives them, without a check against the pixels, so a file can claim more than it
 * holds. makeBmp8 prepares a fixture for the one-color case, and writeBmp puts the result on disk.
 */
#include "support/bmp_fixture.hpp"

#include <cstdint>
#include <cstdlib>

namespace zem::test {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint8_t kHeaderFiller = 0xEE;

// Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
// bytes. A negative width counts as 0.
std::uint32_t rowBytes(std::int32_t width, std::uint16_t bits) {
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width < 0 ? 0 : width) * bits;
    return static_cast<std::uint32_t>(((rowBits + 31) / 32) * 4);
}

// One row packed at `bits` per pixel, leftmost pixel in the high bits of each byte.
Bytes packRow(const BmpFixture& f, std::size_t firstPixel, std::size_t limit) {
    const std::uint32_t size = rowBytes(f.width, f.bitCount);
    Bytes row;
    std::uint32_t bitPos = 0;
    std::uint8_t current = 0;
    auto pixel = [&](std::int32_t x) -> std::uint32_t {
        const std::size_t at = firstPixel + static_cast<std::size_t>(x);
        return at < f.pixels.size() ? f.pixels[at] : 0U;
    };
    for (std::int32_t x = 0; x < f.width; ++x) {
        // The row then comes back a little longer than the limit; makeBmp trims the excess.
        if (row.size() > limit) {
            return row;  // the file is cut inside this row
        }
        const std::uint32_t value = pixel(x);
        if (f.bitCount == 24) {
            row.push_back(static_cast<std::uint8_t>(value));
            row.push_back(static_cast<std::uint8_t>(value >> 8));
            row.push_back(static_cast<std::uint8_t>(value >> 16));
            continue;
        }
        if (f.bitCount == 0 || f.bitCount > 8 || 8 % f.bitCount != 0) {
            break;  // other depths: the row is left as padding
        }
        if (f.bitCount == 8) {
            row.push_back(static_cast<std::uint8_t>(value));
            continue;
        }
        // 1 and 4 bits: fill the byte from its high end.
        const std::uint32_t shift = 8 - f.bitCount - (bitPos % 8);
        // At 4 bits the first pixel is shifted by 4 and the second by 0, so pixels 0xA and 0x3
        // give 0xA3. The mask drops higher value bits that would spill into the neighbor.
        current = static_cast<std::uint8_t>(current | ((value & ((1U << f.bitCount) - 1)) << shift));
        bitPos += f.bitCount;
        if (bitPos % 8 == 0) {
            row.push_back(current);
            current = 0;
        }
    }
    // A 1-bit row of 10 pixels ends with 2 bits in its second byte; without this step they would
    // be lost.
    if (bitPos % 8 != 0) {
        row.push_back(current);
    }
    while (row.size() < size) {
        row.push_back(f.rowPadding);
    }
    return row;
}

}  // namespace

std::array<std::uint8_t, 4> bgr(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {blue, green, red, 0};
}

Bytes makeBmp(const BmpFixture& f) {
    // Widened first, because the smallest 32-bit height has no positive 32-bit counterpart.
    const std::uint32_t rows = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(f.height)));
    const std::uint32_t tableBytes = static_cast<std::uint32_t>(f.palette.size() * 4);
    const std::uint32_t offset = f.dataOffset.value_or(kFileHeaderSize + f.headerSize + tableBytes);

    Bytes out;
    out.push_back(f.magic[0]);
    out.push_back(f.magic[1]);
    put32(out, 0);  // file size, not read
    put32(out, 0);  // reserved
    put32(out, offset);
    put32(out, f.headerSize);
    put32(out, static_cast<std::uint32_t>(f.width));
    put32(out, static_cast<std::uint32_t>(f.height));
    put16(out, f.planes);
    put16(out, f.bitCount);
    put32(out, f.compression);
    put32(out, f.imageSizeField);
    put32(out, 2835);  // resolutions
    put32(out, 2835);
    put32(out, f.colorsUsed);
    put32(out, 0);  // colors important
    // The fields above fill 40 bytes, so a smaller headerSize still writes 40.
    for (std::uint32_t extra = 40; extra < f.headerSize; ++extra) {
        out.push_back(kHeaderFiller);
    }
    for (const auto& entry : f.palette) {
        out.insert(out.end(), entry.begin(), entry.end());
    }
    while (out.size() < offset) {
        out.push_back(0);
    }
    // Cuts the header or table when dataOffset points inside them, so the rows begin exactly at
    // the offset.
    out.resize(offset);
    for (std::uint32_t stored = 0; stored < rows; ++stored) {
        if (f.truncateTo && out.size() >= *f.truncateTo) {
            break;  // a huge claimed size in a short file: no need to build the rest
        }
        // Bottom-up files store the bottom row first; top-down files the top row.
        const std::uint32_t topRow = f.height < 0 ? stored : rows - 1 - stored;
        // The check above keeps this subtraction from wrapping.
        const std::size_t limit = f.truncateTo ? *f.truncateTo - out.size() : SIZE_MAX;
        const Bytes row = packRow(f, static_cast<std::size_t>(topRow) * static_cast<std::size_t>(f.width), limit);
        out.insert(out.end(), row.begin(), row.end());
    }
    if (f.truncateTo && *f.truncateTo < out.size()) {
        out.resize(*f.truncateTo);
    }
    return out;
}

void writeBmp(const std::filesystem::path& file, const BmpFixture& fixture) {
    writeBytes(file, makeBmp(fixture));
}

Bytes makeBmp8(std::int32_t width, std::int32_t height, std::uint8_t fill,
               const std::vector<std::uint8_t>& paletteBgr0) {
    BmpFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bitCount = 8;
    fixture.colorsUsed = static_cast<std::uint32_t>(paletteBgr0.size() / 4);
    // An incomplete last entry is dropped, matching the division in colorsUsed: 10 bytes give 2
    // entries.
    for (std::size_t i = 0; i + 3 < paletteBgr0.size(); i += 4) {
        fixture.palette.push_back({paletteBgr0[i], paletteBgr0[i + 1], paletteBgr0[i + 2], paletteBgr0[i + 3]});
    }
    fixture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    fixture.rowPadding = 0;
    return makeBmp(fixture);
}

}  // namespace zem::test
