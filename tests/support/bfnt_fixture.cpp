/*
 * Assembles a font file in memory from a fixture: header, extension block, palette, then packed
 * pixel rows. The extension chain is built first, because the header carries both its size and the
 * length of its first record. The fixture's values are not checked against each other, so a test
 * can describe files that contradict themselves, and truncation comes last so that it can cut into
 * any part.
 */
#include "support/bfnt_fixture.hpp"

#include <algorithm>

namespace zem::test {

namespace {

constexpr std::uint8_t kPaletteFlag = 0x80;
constexpr std::size_t kRecordHead = 3;
constexpr std::uint8_t kTransparentType = 16;

// Color counts beyond 256 (unreadable) are packed like 256.
unsigned colorCountOf(std::uint8_t colorByte) {
    // Bit 7 is the palette flag and is masked off: 0x03 and 0x83 both give 1 << 4 = 16 colors.
    return 1U << std::min((colorByte & 0x7F) + 1, 8);
}

// The header's last field (first record length) and the block after the header.
std::pair<std::uint16_t, Bytes> extensionChain(const BfntFixture& fixture) {
    // A raw block wins even when it is empty, and its first length is passed on unchanged, so the
    // two may disagree.
    if (fixture.rawBlock) {
        return {fixture.rawFirstRecordLength, *fixture.rawBlock};
    }
    if (fixture.records.empty()) {
        return {0, {}};
    }
    Bytes block;
    std::uint16_t firstLength = 0;
    for (std::size_t i = 0; i < fixture.records.size(); ++i) {
        const BfntRecord& record = fixture.records[i];
        // The length covers its own two bytes, the type byte and the data. Each later length
        // precedes its record: data sizes 3 and 1 put 6 in the header and 4 between the records.
        const auto length = static_cast<std::uint16_t>(kRecordHead + record.data.size());
        if (i == 0) {
            firstLength = length;  // lives in the header
        } else {
            put16(block, length);
        }
        block.push_back(record.type);
        block.insert(block.end(), record.data.begin(), record.data.end());
    }
    return {firstLength, block};
}

}  // namespace

unsigned bfntFieldBits(unsigned colorCount) {
    if (colorCount <= 2) {
        return 1;
    }
    if (colorCount <= 4) {
        return 2;
    }
    if (colorCount <= 16) {
        return 4;
    }
    return 8;
}

Bytes packBfntRow(const std::vector<std::uint8_t>& values, unsigned colorCount) {
    const unsigned bits = bfntFieldBits(colorCount);
    const unsigned perByte = 8 / bits;
    const unsigned fieldMask = (1U << bits) - 1;
    // Rounds up to whole bytes; unused low bits of the last byte stay zero.
    Bytes row((values.size() + perByte - 1) / perByte, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const unsigned shift = 8 - bits * static_cast<unsigned>(i % perByte + 1);
        // The mask keeps a large value out of its neighbor's field. With 4-bit fields, values 1
        // and 2 are shifted by 4 and 0 and give 0x12.
        row[i / perByte] = static_cast<std::uint8_t>(row[i / perByte] | ((values[i] & fieldMask) << shift));
    }
    return row;
}

Bytes buildBfnt(const BfntFixture& fixture) {
    const auto [firstLength, block] = extensionChain(fixture);
    std::uint8_t colorByte = fixture.colorByte;
    if (!fixture.palette.empty()) {
        colorByte = static_cast<std::uint8_t>(colorByte | kPaletteFlag);
    }

    Bytes file{'B', 'F', 'N', 'T', 0x1A, colorByte, 0, 0};
    put16(file, fixture.width);
    put16(file, fixture.height);
    put16(file, fixture.firstCode);
    put16(file, fixture.lastCode);
    file.resize(28, 0xEE);  // unread bytes: anything
    put16(file, static_cast<std::uint32_t>(block.size()));
    put16(file, firstLength);
    file.insert(file.end(), block.begin(), block.end());

    for (const BfntColor& color : fixture.palette) {
        file.push_back(color.blue);
        file.push_back(color.red);
        file.push_back(color.green);
    }

    const unsigned colorCount = colorCountOf(fixture.colorByte);
    // With width 0 the loop would never advance.
    if (fixture.width > 0) {
        // Only full rows are written: 20 pixels at width 8 give two rows and the last 4 are
        // dropped. The fixture's height is not consulted.
        for (std::size_t at = 0; at + fixture.width <= fixture.pixels.size(); at += fixture.width) {
            const std::vector<std::uint8_t> values(
                fixture.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                fixture.pixels.begin() + static_cast<std::ptrdiff_t>(at + fixture.width));
            const Bytes packed = packBfntRow(values, colorCount);
            file.insert(file.end(), packed.begin(), packed.end());
        }
    }
    // The minimum keeps resize from growing the file when the cut lies past its end.
    file.resize(std::min(file.size(), fixture.truncateAt));
    return file;
}

BfntRecord transparentRecord(std::uint32_t value) {
    // Keeps the low 24 bits: 0x123456 is stored as 0x12, 0x34, 0x56.
    return BfntRecord{kTransparentType,
                      {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                       static_cast<std::uint8_t>(value)}};
}

}  // namespace zem::test
