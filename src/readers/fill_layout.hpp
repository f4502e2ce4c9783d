// The shape of one fill: the stored rows a decoder delivers and the output rows
// they become, and the chunked reading of the stored rows. Shared by the indexed
// and the converting fill.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "messages/status.hpp"
#include "palette/fixed_colors.hpp"
#include "platform/worker_thread.hpp"
#include "readers/row_decoder.hpp"
#include "settings/palette_layout.hpp"

namespace zem {

struct FillLayout {
    std::uint32_t sourceBits = 0;  // 1, 4, 8, 24 or 32
    bool indexedSource = true;
    bool converting = false;
    bool topDown = false;
    std::uint32_t depth = 8;  // output bits per pixel
    std::uint32_t zoom = 1;
    std::uint64_t fileWidth = 0;
    std::uint64_t fileHeight = 0;
    std::uint64_t zoomedWidth = 0;
    std::uint64_t zoomedHeight = 0;
    std::uint64_t sourceStride = 0;
    std::uint64_t outputStride = 0;
    std::uint64_t imageSize = 0;     // bytes of the output rows
    std::uint32_t tableEntries = 0;  // color-table entries of an indexed source
    std::uint32_t paletteCount = 0;  // entries in the decoded image's palette
};

// The layout of an image, or nothing when the enlarged image does not fit the
// signed 32-bit sizes or memory at all.
std::optional<FillLayout> computeLayout(const SourceHeader& header, bool converting, std::uint32_t zoom,
                                        std::uint32_t depth);

// Sets the bytes between the last pixel of each output row and the end of its stride
// to zero: the block is not cleared when allocated, and a single read leaves the
// file's own row padding there, which is not part of the image.
void clearRowPadding(const FillLayout& layout, std::uint8_t* pixels);

// Reads the stored rows chunk by chunk and hands each, with the number of the output
// block row it belongs to (0 = bottom), to `convertRow`. While one chunk is converted
// the next is read on the worker thread, into the other of two buffers. Fails with the
// decoder's failure.
class RowReader {
public:
    RowReader(RowDecoder& decoder, const FillLayout& layout) : decoder_(decoder), layout_(layout) {}

    // Throws std::bad_alloc when the buffers cannot be had.
    void allocate();

    template <typename ConvertRow>
    Status forEachRow(ConvertRow&& convertRow) {
        std::uint64_t rows = std::min(rowsPerChunk_, layout_.fileHeight);
        if (Status first = readChunk(0, rows); !first) {
            return first;
        }
        std::uint64_t fileRow = 0;
        unsigned current = 0;
        while (rows > 0) {
            const std::uint64_t nextRows = std::min(rowsPerChunk_, layout_.fileHeight - fileRow - rows);
            nextRead_ = Status::success();
            if (nextRows > 0) {
                worker_.start([this, current, nextRows] { nextRead_ = readChunk(current ^ 1U, nextRows); });
            }
            const std::uint8_t* chunk = buffers_[current].data();
            for (std::uint64_t r = 0; r < rows; ++r, ++fileRow) {
                const std::uint64_t blockRow = layout_.topDown ? layout_.fileHeight - 1 - fileRow : fileRow;
                convertRow(chunk + r * layout_.sourceStride, blockRow);
            }
            worker_.wait();
            if (!nextRead_) {
                return nextRead_;
            }
            rows = nextRows;
            current ^= 1U;
        }
        return Status::success();
    }

private:
    Status readChunk(unsigned buffer, std::uint64_t rows) {
        return decoder_.readRows(std::span<std::uint8_t>(buffers_[buffer].data(), rows * layout_.sourceStride));
    }

    RowDecoder& decoder_;
    const FillLayout& layout_;
    std::array<std::vector<std::uint8_t>, 2> buffers_;
    std::uint64_t rowsPerChunk_ = 1;
    Status nextRead_;  // set by the worker's read
    // Last, so that it is stopped (and its job finished) before the buffers go.
    WorkerThread worker_{kOverlapReads};
};

}  // namespace zem
