/*
 * Turns test pixels into pattern record bytes and joins finished records into archives.
 * encodeRecord checks the buffer sizes, describes each row as segments from the bottom row up,
 * settles one row length for the record, then writes the head and the padded rows. Two further
 * records are spelled out as literal bytes and bypass the encoder, so they can serve as an
 * independent reference for it. buildArchive places records unchanged behind the head and palette.
 */
#include "support/archive_builder.hpp"

#include <algorithm>
#include <stdexcept>

namespace zem::test {

namespace {

constexpr std::uint32_t kDescriptorBytes = 4;
// Header sizes leave out the two bytes of the size field itself: width, height, linebytes, tcolor
// and offsetX make 10, and offsetY with divHeight brings the long form to 14.
constexpr std::uint16_t kShortHeaderSize = 10;
constexpr std::uint16_t kLongHeaderBase = 14;
constexpr std::uint16_t kDeepExtra = 4;

std::uint32_t roundUp4(std::uint32_t value) {
    return (value + 3U) & ~3U;
}

struct Segment {
    std::uint32_t transparentBytes = 0;
    std::uint32_t opaqueBytes = 0;
    std::uint32_t firstByte = 0;  // row byte where the stored bytes begin
};

// Splits one row into segments: a segment closes where a transparent pixel follows an
// opaque one, and at the end of the row.
std::vector<Segment> segmentRow(const PatternPixels& p, std::uint32_t row) {
    const std::uint32_t bpp = p.bitsPerPixel / 8U;
    std::vector<Segment> segments;
    Segment current;
    std::uint32_t position = 0;
    for (std::uint32_t x = 0; x < p.width; ++x) {
        const bool isOpaque = p.opaque.at(row * p.width + x) != 0;
        if (!isOpaque) {
            // In a one-byte-per-pixel row with pixels clear, 5, 5, clear, the last pixel closes
            // the segment (1 skipped, 2 stored) and opens another that ends as (1, 0).
            if (current.opaqueBytes > 0) {
                segments.push_back(current);
                current = Segment{};
            }
            current.transparentBytes += bpp;
        } else {
            if (current.opaqueBytes == 0) {
                current.firstByte = position;
            }
            current.opaqueBytes += bpp;
        }
        position += bpp;
    }
    // Pushed unconditionally, so a fully transparent row still yields one segment that skips its
    // whole width and stores nothing.
    segments.push_back(current);
    return segments;
}

std::uint32_t encodedLength(const std::vector<Segment>& segments) {
    std::uint32_t length = 0;
    for (const Segment& s : segments) {
        length += kDescriptorBytes + roundUp4(s.opaqueBytes);
    }
    return length;
}

bool hasTransparentPixel(const PatternPixels& p) {
    for (std::uint8_t flag : p.opaque) {
        if (flag == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

Bytes encodeRecord(const PatternPixels& p) {
    const std::uint32_t bpp = p.bitsPerPixel / 8U;
    const std::uint32_t rowBytes = p.width * bpp;
    // Rows are copied further down through unchecked iterators, so buffers of the wrong size must
    // be refused first.
    if (p.pixels.size() != std::size_t{rowBytes} * p.height || p.opaque.size() != std::size_t{p.width} * p.height) {
        throw std::invalid_argument("pattern pixels and mask do not match its size");
    }
    const bool deep = p.bitsPerPixel > 8;
    // A single transparent pixel switches the whole record to run coding; tcolor is written as
    // given and plays no part in the choice.
    const bool runCoded = hasTransparentPixel(p);
    std::vector<std::vector<Segment>> rows;  // stored order: bottom row first
    // One descriptor plus the row rounded up to 4 bytes: a 3-byte row gives (3 + 7) & ~3 = 8.
    std::uint32_t linebytes = (rowBytes + 7U) & ~3U;
    if (runCoded) {
        linebytes = 0;
        for (std::uint32_t r = p.height; r-- > 0;) {
            rows.push_back(segmentRow(p, r));
            // All stored rows share one length, so the longest encoded row sets it.
            linebytes = std::max(linebytes, encodedLength(rows.back()));
        }
    } else {
        for (std::uint32_t r = p.height; r-- > 0;) {
            rows.push_back({Segment{0, rowBytes, 0}});
        }
    }
    const std::uint16_t divHeight = p.divHeight == 0 ? p.height : p.divHeight;
    std::uint32_t nameBlock = 0;
    if (deep || p.withName) {
        // Room for the count byte, the name and at least one zero, rounded up to 4: AB gives (2 +
        // 5) & ~3 = 4, and so does an empty name.
        nameBlock = (static_cast<std::uint32_t>(p.name.size()) + 5U) & ~3U;
    }
    std::uint32_t headerSize = kLongHeaderBase + nameBlock + (deep ? kDeepExtra : 0U);
    // The short form has no place for offsetY or divHeight, so both must hold their defaults.
    // offsetX is in both forms but must be 0 here too. A deep record never qualifies, because its
    // extra bytes already raise headerSize.
    if (headerSize == kLongHeaderBase && p.offsetX == 0 && p.offsetY == 0 && divHeight == p.height) {
        headerSize = kShortHeaderSize;
    }
    Bytes out;
    put16(out, headerSize);
    put16(out, p.width);
    put16(out, p.height);
    put16(out, linebytes);
    put16(out, p.tcolor);
    put16(out, static_cast<std::uint16_t>(p.offsetX));
    if (headerSize != kShortHeaderSize) {
        put16(out, static_cast<std::uint16_t>(p.offsetY));
        put16(out, divHeight);
        if (nameBlock > 0) {
            out.push_back(static_cast<std::uint8_t>(nameBlock));
            putText(out, p.name);
            out.resize(out.size() + (nameBlock - 1U - p.name.size()), 0);
        }
        if (deep) {
            out.push_back(p.bitsPerPixel);
            out.push_back(p.keyBlue);
            out.push_back(p.keyGreen);
            out.push_back(p.keyRed);
        }
    }
    for (std::uint32_t stored = 0; stored < rows.size(); ++stored) {
        // The rows vector runs bottom up while the pixels run top down, so the row number is
        // mirrored: with height 2, stored row 0 reads pixel row 1.
        const std::uint32_t top = p.height - 1U - stored;
        const std::size_t rowStart = out.size();
        for (const Segment& s : rows[stored]) {
            put16(out, s.transparentBytes);
            put16(out, s.opaqueBytes);
            const auto first = p.pixels.begin() + static_cast<std::ptrdiff_t>(top * rowBytes + s.firstByte);
            out.insert(out.end(), first, first + s.opaqueBytes);
            out.resize(out.size() + (roundUp4(s.opaqueBytes) - s.opaqueBytes), 0);
        }
        // linebytes is at least as long as every encoded row, so this only appends zeros and cuts
        // nothing off.
        out.resize(rowStart + linebytes, 0);
    }
    return out;
}

Bytes workedRunCodedRecord() {
    // The head size 0x12 is 14 plus the 4-byte name block. The bottom row is 7, two skipped
    // pixels, 7 and fills 16 bytes; the top row needs 8 + 4 = 12, so four zeros bring it to
    // linebytes.
    return Bytes{
        0x12, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
        0x04, 0x41, 0x42, 0x00,                                                                           // name block
        0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00,   // bottom row
        0x01, 0x00, 0x02, 0x00, 0x05, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // top row
}

Bytes workedShortRecord() {
    return Bytes{0x0A, 0x00, 0x03, 0x00, 0x01, 0x00, 0x08, 0x00, 0xFF, 0xFF,
                 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x03, 0x04, 0x06, 0x00};
}

Bytes zeroPalette() {
    return Bytes(1024, 0);
}

void setPaletteEntry(Bytes& palette, unsigned index, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t flag) {
    // The arguments come red first but the entry is stored blue first; at() throws if the index
    // lies beyond the palette.
    palette.at(index * 4U) = blue;
    palette.at(index * 4U + 1U) = green;
    palette.at(index * 4U + 2U) = red;
    palette.at(index * 4U + 3U) = flag;
}

Bytes buildArchive(std::uint16_t patternCount, const std::vector<Bytes>& records, const Bytes& palette) {
    // The count is not compared with the records, so a test can announce more or fewer patterns
    // than follow.
    Bytes out = archiveHead(patternCount, palette);
    for (const Bytes& record : records) {
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

Bytes buildArchive(const std::vector<Bytes>& records, const Bytes& palette) {
    return buildArchive(static_cast<std::uint16_t>(records.size()), records, palette);
}

}  // namespace zem::test
