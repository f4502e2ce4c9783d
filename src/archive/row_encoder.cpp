#include "archive/row_encoder.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/binary_writer.hpp"

namespace zem {

namespace {

template <std::uint32_t Bytes>
std::uint32_t pixelValue(const std::uint8_t* pixel) {
    if constexpr (Bytes == 1) {
        return pixel[0];
    } else if constexpr (Bytes == 2) {
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8;
    } else if constexpr (Bytes == 3) {
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
    } else {
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16 |
               std::uint32_t{pixel[3]} << 24;
    }
}

RunDescriptor makeDescriptor(std::uint32_t transparentBytes, std::uint32_t opaqueBytes) {
    return RunDescriptor{static_cast<std::uint16_t>(transparentBytes), static_cast<std::uint16_t>(opaqueBytes)};
}

// Finds the ends of transparent and opaque runs in a row of pixels of `Bytes` bytes.
// Pixels of 1, 2 and 4 bytes are compared eight bytes at a time: each lane of a
// 64-bit word is XORed with the transparent value, and a lane is flagged exactly when
// it is zero. Three-byte pixels, and hosts that are not little-endian, go one pixel
// at a time. Positions and results are byte offsets within the row.
template <std::uint32_t Bytes>
class RunFinder {
public:
    RunFinder(std::uint32_t rowBytes, std::uint32_t transparent) : rowBytes_(rowBytes), transparent_(transparent) {
        if constexpr (kWordWise) {
            // A value wider than the pixel never matches a pixel.
            matchable_ = Bytes == 4 || std::uint64_t{transparent} < (std::uint64_t{1} << (8 * Bytes));
            std::uint64_t pattern = transparent;
            for (std::uint32_t width = 8 * Bytes; width < 64; width *= 2) {
                pattern |= pattern << width;
            }
            pattern_ = pattern;
        }
    }

    // First byte of `row` at or after `from` that starts an opaque pixel, or the row's end.
    std::uint32_t nextOpaque(const std::uint8_t* row, std::uint32_t from) const { return next(row, from, false); }
    // First byte of `row` at or after `from` that starts a transparent pixel, or the row's end.
    std::uint32_t nextTransparent(const std::uint8_t* row, std::uint32_t from) const { return next(row, from, true); }

private:
    static constexpr bool kWordWise = Bytes != 3 && std::endian::native == std::endian::little;
    static constexpr std::uint64_t laneLowBits() {
        std::uint64_t lowBits = 0;
        for (std::uint32_t lane = 0; lane < 8 / (Bytes == 3 ? 1 : Bytes); ++lane) {
            lowBits |= ((std::uint64_t{1} << (8 * Bytes - 1)) - 1) << (8 * Bytes * lane);
        }
        return lowBits;
    }
    static constexpr std::uint64_t kLowBits = laneLowBits();

    // High bit of each lane of `word` set exactly when the lane equals the transparent value.
    std::uint64_t equalLanes(std::uint64_t word) const {
        const std::uint64_t x = word ^ pattern_;
        return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
    }

    std::uint32_t next(const std::uint8_t* row, std::uint32_t from, bool wantTransparent) const {
        std::uint32_t at = from;
        if constexpr (kWordWise) {
            if (!matchable_) {
                return wantTransparent ? rowBytes_ : at;
            }
            constexpr std::uint32_t kWord = 8;
            while (at + kWord <= rowBytes_) {
                std::uint64_t word = 0;
                std::memcpy(&word, row + at, kWord);
                const std::uint64_t equal = equalLanes(word);
                const std::uint64_t hits = wantTransparent ? equal : ~equal & ~kLowBits;
                if (hits != 0) {
                    return at + static_cast<std::uint32_t>(std::countr_zero(hits)) / 8 / Bytes * Bytes;
                }
                at += kWord;
            }
        }
        for (; at < rowBytes_; at += Bytes) {
            if ((pixelValue<Bytes>(row + at) == transparent_) == wantTransparent) {
                return at;
            }
        }
        return rowBytes_;
    }

    std::uint32_t rowBytes_;
    std::uint32_t transparent_;
    std::uint64_t pattern_ = 0;
    bool matchable_ = true;
};

// The scan for one depth; the caller has checked that a row's bytes fit a descriptor
// count and that the buffer holds the worst case of the cell. Each segment is a run
// of transparent pixels followed by the run of opaque pixels that a transparent pixel
// (or the row's end) closes.
template <std::uint32_t Bytes>
std::uint32_t scanRows(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                       std::ptrdiff_t rowStep, RunDescriptor* descriptors, std::uint32_t transparent) {
    const std::uint32_t rowBytes = cellWidth * Bytes;
    const RunFinder<Bytes> finder(rowBytes, transparent);
    // Most cells of most images hold no transparent pixel at all: those need only the
    // search for one, not the segments.
    bool holdsTransparent = false;
    const std::uint8_t* row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight && !holdsTransparent; ++y) {
        if (y > 0) {
            row += rowStep;  // never past the cell's top row
        }
        holdsTransparent = finder.nextTransparent(row, 0) < rowBytes;
    }
    if (!holdsTransparent) {
        return 0;
    }
    std::uint64_t widest = 0;
    bool sawTransparent = false;
    row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;
        }
        std::uint64_t encoded = 0;
        std::uint32_t at = 0;
        for (;;) {
            const std::uint32_t opaqueStart = finder.nextOpaque(row, at);
            const std::uint32_t opaqueEnd =
                opaqueStart == rowBytes ? rowBytes : finder.nextTransparent(row, opaqueStart);
            const std::uint32_t transparentBytes = opaqueStart - at;
            const std::uint32_t opaqueBytes = opaqueEnd - opaqueStart;
            sawTransparent = sawTransparent || transparentBytes > 0;
            *descriptors++ = makeDescriptor(transparentBytes, opaqueBytes);
            encoded += segmentSize(opaqueBytes);
            if (opaqueEnd == rowBytes) {
                break;
            }
            at = opaqueEnd;
        }
        widest = std::max(widest, encoded);
    }
    if (!sawTransparent) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(widest, kScanUnencodable));
}

// Stores a descriptor at `at`, low byte first.
void storeDescriptor(std::uint8_t* at, std::uint32_t transparentBytes, std::uint32_t opaqueBytes) {
    at[0] = static_cast<std::uint8_t>(transparentBytes);
    at[1] = static_cast<std::uint8_t>(transparentBytes >> 8);
    at[2] = static_cast<std::uint8_t>(opaqueBytes);
    at[3] = static_cast<std::uint8_t>(opaqueBytes >> 8);
}

// Bytes that padding adds to `count` to reach a multiple of 4.
constexpr std::uint32_t paddingTo4(std::uint32_t count) {
    return (0U - count) & 3U;
}

// Writes `bytes` bytes through the writer's buffer with `fill`, which stores exactly
// that many. A piece larger than the buffer (wider than any archive row) is built
// apart and handed over whole.
template <typename Fill>
void writePiece(BinaryWriter& out, std::size_t bytes, Fill&& fill) {
    if (bytes > BinaryWriter::kBufferSize) {
        std::vector<std::uint8_t> piece(bytes);
        fill(piece.data());
        out.putBytes(piece);
        return;
    }
    if (std::uint8_t* room = out.claim(bytes)) {
        fill(room);
    }
}
}  // namespace

std::uint32_t scanTransparentRuns(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                                  std::ptrdiff_t rowStep, std::span<RunDescriptor> descriptors,
                                  std::int32_t transparentValue, std::int32_t bitsPerPixel) {
    const std::uint32_t bytesPerPixel = bytesPerPixelOf(bitsPerPixel);
    if (bytesPerPixel == 0 || std::uint64_t{cellWidth} * bytesPerPixel > kMaxWordValue ||
        maxSegmentsPerRow(cellWidth) * cellHeight > descriptors.size()) {
        return kScanUnencodable;
    }
    if (transparentValue < 0 || cellWidth == 0 || cellHeight == 0) {
        return 0;
    }
    const auto transparent = static_cast<std::uint32_t>(transparentValue);
    RunDescriptor* out = descriptors.data();
    switch (bytesPerPixel) {
        case 1:
            return scanRows<1>(cellStart, cellWidth, cellHeight, rowStep, out, transparent);
        case 2:
            return scanRows<2>(cellStart, cellWidth, cellHeight, rowStep, out, transparent);
        case 3:
            return scanRows<3>(cellStart, cellWidth, cellHeight, rowStep, out, transparent);
        default:
            return scanRows<4>(cellStart, cellWidth, cellHeight, rowStep, out, transparent);
    }
}

void writeRunRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                  std::ptrdiff_t rowStep, std::uint32_t linebytes, std::span<const RunDescriptor> descriptors,
                  BinaryWriter& out) {
    std::size_t next = 0;
    const std::uint8_t* row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;
        }
        // First the row's segments and their stored size. A segment that would run
        // past the row, or that covers nothing, is not one the scan makes: the rest
        // of the row stays blank.
        const std::size_t first = next;
        std::uint64_t position = 0;
        std::uint64_t written = 0;
        while (position < rowBytes && next < descriptors.size()) {
            const RunDescriptor& segment = descriptors[next];
            if (position + segment.transparentBytes + segment.opaqueBytes > rowBytes ||
                segment.transparentBytes + segment.opaqueBytes == 0) {
                break;
            }
            ++next;
            position += std::uint64_t{segment.transparentBytes} + segment.opaqueBytes;
            written += segmentSize(segment.opaqueBytes);
        }
        const std::uint64_t stored = std::max<std::uint64_t>(written, linebytes);
        writePiece(out, static_cast<std::size_t>(stored), [&](std::uint8_t* at) {
            std::uint32_t offset = 0;
            for (std::size_t k = first; k < next; ++k) {
                const RunDescriptor& segment = descriptors[k];
                storeDescriptor(at, segment.transparentBytes, segment.opaqueBytes);
                at += kDescriptorSize;
                offset += segment.transparentBytes;
                if (segment.opaqueBytes > 0) {
                    std::memcpy(at, row + offset, segment.opaqueBytes);
                    at += segment.opaqueBytes;
                    offset += segment.opaqueBytes;
                    const std::uint32_t padding = paddingTo4(segment.opaqueBytes);
                    std::memset(at, 0, padding);
                    at += padding;
                }
            }
            std::memset(at, 0, static_cast<std::size_t>(stored - written));
        });
    }
}

void writePlainRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                    std::ptrdiff_t rowStep, std::uint32_t linebytes, BinaryWriter& out) {
    const std::uint64_t written = std::uint64_t{kDescriptorSize} + rowBytes;
    const std::uint64_t stored = std::max<std::uint64_t>(written, linebytes);
    const std::uint8_t* row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;
        }
        writePiece(out, static_cast<std::size_t>(stored), [&](std::uint8_t* at) {
            storeDescriptor(at, 0, rowBytes);
            std::memcpy(at + kDescriptorSize, row, rowBytes);
            std::memset(at + written, 0, static_cast<std::size_t>(stored - written));
        });
    }
}
}  // namespace zem
