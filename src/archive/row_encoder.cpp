#include "archive/row_encoder.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "archive/run_finder.hpp"
#include "archive/segment_copy.hpp"
#include "platform/binary_writer.hpp"
#include "platform/little_endian.hpp"

namespace zem {

namespace {

// The rows of up to 64 pixels of a cell, each from its one mask word straight to its
// segments, in one pass: rows before the first transparent pixel are wholly opaque,
// so their one segment each is stored once that pixel is met (and not at all in a
// cell without one).
template <std::uint32_t Bytes>
std::uint32_t scanShortRows(RunFinder<Bytes>& finder, const std::uint8_t* cellStart, std::uint32_t cellWidth,
                            std::uint32_t cellHeight, std::ptrdiff_t rowStep, RunDescriptor* descriptors) {
    const std::uint8_t* row = cellStart;
    std::uint32_t y = 0;
    std::uint64_t mask = 0;
    for (; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;  // never past the cell's top row
        }
        mask = finder.shortRowMask(row);
        if (mask != 0) {
            break;
        }
    }
    if (y == cellHeight) {
        return 0;
    }
    const std::uint32_t rowBytes = cellWidth * Bytes;
    std::uint64_t widest = y > 0 ? segmentSize(rowBytes) : 0;
    if (descriptors != nullptr) {
        std::fill_n(descriptors, y, makeDescriptor(0, rowBytes));
        descriptors += y;
    }
    for (;;) {
        const RowSegments found = segmentsOfWord<Bytes>(mask, cellWidth, descriptors);
        if (descriptors != nullptr) {
            descriptors += found.count;
        }
        widest = std::max(widest, found.stored);
        if (++y == cellHeight) {
            break;
        }
        row += rowStep;
        mask = finder.shortRowMask(row);
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(widest, kScanUnencodable));
}

// The scan for one depth; the caller has checked that a row's bytes fit a descriptor
// count and that `descriptors`, unless null, holds the worst case of the cell. With
// null descriptors the cell is only measured.
template <std::uint32_t Bytes>
std::uint32_t scanRows(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                       std::ptrdiff_t rowStep, RunDescriptor* descriptors, std::uint32_t transparent) {
    const std::uint32_t rowBytes = cellWidth * Bytes;
    RunFinder<Bytes> finder(rowBytes, transparent);
    constexpr std::uint32_t kShortRowPixels = 64;
    if (cellWidth <= kShortRowPixels) {
        return scanShortRows(finder, cellStart, cellWidth, cellHeight, rowStep, descriptors);
    }
    // Most cells of most images hold no transparent pixel at all: those need only the
    // search for one, not the segments.
    if (!finder.cellHoldsTransparent(cellStart, cellHeight, rowStep)) {
        return 0;
    }
    const std::uint8_t* row = cellStart;
    std::uint64_t widest = 0;
    for (std::uint32_t y = 0; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;
        }
        const RowSegments found = scanRowSegments(finder, row, rowBytes, descriptors);
        if (descriptors != nullptr) {
            descriptors += found.count;
        }
        widest = std::max(widest, found.stored);
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(widest, kScanUnencodable));
}

// The scan of one depth chosen at run time; descriptors as for scanRows.
std::uint32_t scanAtDepth(std::uint32_t bytesPerPixel, const std::uint8_t* cellStart, std::uint32_t cellWidth,
                          std::uint32_t cellHeight, std::ptrdiff_t rowStep, RunDescriptor* descriptors,
                          std::uint32_t transparent) {
    switch (bytesPerPixel) {
        case 1:
            return scanRows<1>(cellStart, cellWidth, cellHeight, rowStep, descriptors, transparent);
        case 2:
            return scanRows<2>(cellStart, cellWidth, cellHeight, rowStep, descriptors, transparent);
        case 3:
            return scanRows<3>(cellStart, cellWidth, cellHeight, rowStep, descriptors, transparent);
        default:
            return scanRows<4>(cellStart, cellWidth, cellHeight, rowStep, descriptors, transparent);
    }
}

template <std::uint32_t Bytes>
std::uint32_t rowSegments(const std::uint8_t* row, std::uint32_t rowBytes, std::uint32_t transparent,
                          RunDescriptor* out) {
    RunFinder<Bytes> finder(rowBytes, transparent);
    return scanRowSegments(finder, row, rowBytes, out).count;
}

// The segments of one row into `out` (room for maxSegmentsPerRow), returning their count.
std::uint32_t rowSegmentsAtDepth(std::uint32_t bytesPerPixel, const std::uint8_t* row, std::uint32_t rowBytes,
                                 std::uint32_t transparent, RunDescriptor* out) {
    switch (bytesPerPixel) {
        case 1:
            return rowSegments<1>(row, rowBytes, transparent, out);
        case 2:
            return rowSegments<2>(row, rowBytes, transparent, out);
        case 3:
            return rowSegments<3>(row, rowBytes, transparent, out);
        default:
            return rowSegments<4>(row, rowBytes, transparent, out);
    }
}

// Stores a descriptor at `at`: the two 16-bit counts, low byte first, in one word.
void storeDescriptor(std::uint8_t* at, std::uint32_t transparentBytes, std::uint32_t opaqueBytes) {
    storeLe32(at, (transparentBytes & 0xFFFFU) | (opaqueBytes << 16U));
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
    return scanAtDepth(bytesPerPixel, cellStart, cellWidth, cellHeight, rowStep, descriptors.data(),
                       static_cast<std::uint32_t>(transparentValue));
}

std::uint32_t measureTransparentRuns(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                                     std::ptrdiff_t rowStep, std::int32_t transparentValue, std::int32_t bitsPerPixel) {
    const std::uint32_t bytesPerPixel = bytesPerPixelOf(bitsPerPixel);
    if (bytesPerPixel == 0 || std::uint64_t{cellWidth} * bytesPerPixel > kMaxWordValue) {
        return kScanUnencodable;
    }
    if (transparentValue < 0 || cellWidth == 0 || cellHeight == 0) {
        return 0;
    }
    return scanAtDepth(bytesPerPixel, cellStart, cellWidth, cellHeight, rowStep, nullptr,
                       static_cast<std::uint32_t>(transparentValue));
}

void writeRescannedRows(const std::uint8_t* cellStart, std::uint32_t cellWidth, std::uint32_t cellHeight,
                        std::ptrdiff_t rowStep, std::uint32_t linebytes, std::int32_t transparentValue,
                        std::int32_t bitsPerPixel, BinaryWriter& out) {
    const std::uint32_t bytesPerPixel = bytesPerPixelOf(bitsPerPixel);
    const std::uint32_t rowBytes = cellWidth * bytesPerPixel;
    std::vector<RunDescriptor> segments(static_cast<std::size_t>(maxSegmentsPerRow(cellWidth)));
    const std::uint8_t* row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;
        }
        const std::uint32_t count = rowSegmentsAtDepth(bytesPerPixel, row, rowBytes,
                                                       static_cast<std::uint32_t>(transparentValue), segments.data());
        writeRunRows(row, rowBytes, 1, rowStep, linebytes, std::span<const RunDescriptor>(segments.data(), count), out);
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
                at += copyPaddedTo4(at, row + offset, segment.opaqueBytes);
                offset += segment.opaqueBytes;
            }
            if (stored > written) {
                std::memset(at, 0, static_cast<std::size_t>(stored - written));
            }
        });
    }
}

void writeScannedRunRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                         std::ptrdiff_t rowStep, std::uint32_t linebytes, std::span<const RunDescriptor> descriptors,
                         BinaryWriter& out) {
    const std::uint64_t cellBytes = std::uint64_t{linebytes} * cellHeight;
    std::uint8_t* room =
        cellBytes <= BinaryWriter::kBufferSize ? out.claim(static_cast<std::size_t>(cellBytes)) : nullptr;
    if (room == nullptr) {
        writeRunRows(cellStart, rowBytes, cellHeight, rowStep, linebytes, descriptors, out);
        return;
    }
    // Every byte that no segment fills (the runs' padding, the rows' ends) is zero.
    std::memset(room, 0, static_cast<std::size_t>(cellBytes));
    const RunDescriptor* segment = descriptors.data();
    const std::uint8_t* row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight; ++y, room += linebytes) {
        if (y > 0) {
            row += rowStep;
        }
        // The scan's segments of a row cover it exactly and take at most linebytes.
        std::uint8_t* at = room;
        std::uint32_t offset = 0;
        while (offset < rowBytes) {
            storeDescriptor(at, segment->transparentBytes, segment->opaqueBytes);
            at += kDescriptorSize;
            offset += segment->transparentBytes;
            at += copyIntoZeroed(at, row + offset, segment->opaqueBytes);
            offset += segment->opaqueBytes;
            ++segment;
        }
    }
}

void writePlainRows(const std::uint8_t* cellStart, std::uint32_t rowBytes, std::uint32_t cellHeight,
                    std::ptrdiff_t rowStep, std::uint32_t linebytes, BinaryWriter& out) {
    const std::uint64_t written = std::uint64_t{kDescriptorSize} + rowBytes;
    const std::uint64_t stored = std::max<std::uint64_t>(written, linebytes);
    const auto fillRow = [&](std::uint8_t* at, const std::uint8_t* row) {
        storeDescriptor(at, 0, rowBytes);
        std::memcpy(at + kDescriptorSize, row, rowBytes);
        if (stored > written) {
            std::memset(at + written, 0, static_cast<std::size_t>(stored - written));
        }
    };
    // A cell that fits the writer's buffer whole is written through one claim.
    if (stored * cellHeight <= BinaryWriter::kBufferSize) {
        if (std::uint8_t* room = out.claim(static_cast<std::size_t>(stored * cellHeight))) {
            const std::uint8_t* row = cellStart;
            for (std::uint32_t y = 0; y < cellHeight; ++y, room += stored) {
                if (y > 0) {
                    row += rowStep;
                }
                fillRow(room, row);
            }
        }
        return;
    }
    const std::uint8_t* row = cellStart;
    for (std::uint32_t y = 0; y < cellHeight; ++y) {
        if (y > 0) {
            row += rowStep;
        }
        writePiece(out, static_cast<std::size_t>(stored), [&](std::uint8_t* at) { fillRow(at, row); });
    }
}

}  // namespace zem
