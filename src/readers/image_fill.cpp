#include "readers/image_fill.hpp"

#include <cassert>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "palette/halftone_palette.hpp"
#include "readers/converting_fill.hpp"
#include "readers/fill_layout.hpp"
#include "readers/indexed_fill.hpp"

namespace zem {

namespace {

// 8-bit rows at zoom 1 are read straight into the image.
bool readsDirect(const FillLayout& layout) {
    return !layout.converting && layout.sourceBits == 8 && layout.zoom == 1;
}

// Takes the image's memory and the fill's buffers; false when they cannot be had.
bool allocateImage(const FillLayout& layout, DecodedImage& image, RowReader& reader,
                   std::vector<std::uint8_t>& indices) {
    try {
        image.block = ByteBlock(static_cast<std::size_t>(layout.imageSize));
        if (!readsDirect(layout)) {
            reader.allocate();
            indices.resize(layout.fileWidth);
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void describeImage(const FillLayout& layout, DecodedImage& image) {
    image.colorCount = layout.paletteCount;
    image.width = static_cast<std::uint32_t>(layout.zoomedWidth);
    image.height = static_cast<std::uint32_t>(layout.zoomedHeight);
    image.bitsPerPixel = static_cast<std::int32_t>(layout.depth);
    image.rowBytes = layout.outputStride;
}

// The key an image is read with: the statements' key, or the index the file itself
// makes transparent.
TransparentKey readingKey(const TransparentKey& statements, const SourceHeader& header) {
    TransparentKey key = statements;
    if (header.transparentIndex != kNoTransparentIndex) {
        key.byColor = false;
        key.index = header.transparentIndex;
    }
    return key;
}

// Fills the rows once the memory is had and the color table read. A converted image
// is keyed by value afterwards: at 8 bits by the halftone palette's marker, at 16, 24
// and 32 bits by the pixel value the conversion left in the key.
Status fillRows(RowDecoder& decoder, const FillLayout& layout, const CellGeometry& geometry, ReaderMemory& memory,
                DecodedImage& image, RowReader& reader, std::vector<std::uint8_t>& indices) {
    std::uint8_t* pixels = image.block.data();
    if (Status started = decoder.startRows(); !started) {
        return started;
    }
    if (!layout.converting) {
        return readsDirect(layout) ? fillIndexedDirect(decoder, layout, pixels)
                                   : fillIndexedZoomed(layout, pixels, reader, indices);
    }
    std::memcpy(image.colors.data(), halftonePalette.data(), kPaletteBytes);
    TransparentKey& key = image.key;
    if (key.byColor) {
        key.index = kNoTransparentIndex;
    }
    if (Status filled = fillConverting(layout, geometry, key, memory.sourcePalette, pixels, reader, indices); !filled) {
        return filled;
    }
    key.byColor = false;
    if (layout.depth == std::uint32_t{kIndexedDepth}) {
        key.index = kHalftoneTransparentIndex;
    }
    return Status::success();
}

// The image's palette and rows, charged against the run's memory budget, then
// offered to the sink (when there is one) before anything is allocated.
Status admitImage(const FillLayout& layout, const ReaderMemory& memory, ImageSink* sink) {
    const std::uint64_t charged =
        kImageHeadAllowance + std::uint64_t{layout.paletteCount} * kPaletteEntryBytes + layout.imageSize;
    if (charged > memory.memoryBudget) {
        return Status::failure(msg::OutOfMemory);
    }
    if (sink == nullptr) {
        return Status::success();
    }
    // computeLayout keeps both sides within signed 32 bits.
    assert(layout.zoomedWidth <= std::numeric_limits<std::uint32_t>::max() &&
           layout.zoomedHeight <= std::numeric_limits<std::uint32_t>::max());
    return sink->admit({PatternLayout::sheet, static_cast<std::uint32_t>(layout.zoomedWidth),
                        static_cast<std::uint32_t>(layout.zoomedHeight), 1});
}

Status fillImage(RowDecoder& decoder, const FillLayout& layout, const CellGeometry& geometry, ReaderMemory& memory,
                 DecodedImage& image) {
    RowReader reader(decoder, layout);
    std::vector<std::uint8_t> indices;
    if (!allocateImage(layout, image, reader, indices)) {
        return Status::failure(msg::OutOfMemory);
    }
    describeImage(layout, image);
    if (layout.indexedSource) {
        // A converted image keeps its colors in the run-long source palette.
        std::uint8_t* table = layout.converting ? memory.sourcePalette.data() : image.colors.data();
        if (Status read =
                decoder.readColorTable(std::span<std::uint8_t>(table, layout.tableEntries * kPaletteEntryBytes));
            !read) {
            return read;
        }
    }
    try {
        if (Status filled = fillRows(decoder, layout, geometry, memory, image, reader, indices); !filled) {
            return filled;
        }
    } catch (const std::bad_alloc&) {
        return Status::failure(msg::OutOfMemory);
    }
    clearRowPadding(layout, image.block.data());
    return Status::success();
}

// decodeRows, with the sink (when there is one) asked before the image is allocated.
Status decodeAdmitted(RowDecoder& decoder, const ImageParams& params, ReaderMemory& memory, ImageSink* sink,
                      DecodedImage& image) {
    const bool converting = params.converts();
    SourceHeader header;
    if (Status read = decoder.readHeader(converting, header); !read) {
        return read;
    }
    const std::optional<FillLayout> layout =
        computeLayout(header, converting, zoomFactor(params.zoom), outputDepth(params.bitsPerPixel));
    if (!layout) {
        return Status::failure(decoder.holdsImage() ? msg::OutOfMemory : msg::UnexpectedEnd);
    }
    if (!decoder.holdsImage()) {
        return Status::failure(msg::UnexpectedEnd);
    }
    if (Status admitted = admitImage(*layout, memory, sink); !admitted) {
        return admitted;
    }
    image.key = readingKey(params.key, header);
    Status filled = fillImage(decoder, *layout, params.geometry, memory, image);
    image.transparencyDropped = filled.ok() && decoder.droppedTransparency();
    return filled;
}

}  // namespace

Status decodeRows(RowDecoder& decoder, const ImageParams& params, ReaderMemory& memory, DecodedImage& image) {
    return decodeAdmitted(decoder, params, memory, nullptr, image);
}

Status decodeSheet(RowDecoder& decoder, const ImageParams& params, ReaderMemory& memory, ImageSink& sink,
                   const SheetFrames* frames) {
    DecodedImage image;
    if (Status decoded = decodeAdmitted(decoder, params, memory, &sink, image); !decoded) {
        return decoded;
    }
    if (Status begun = sink.begin({PatternLayout::sheet, image.width, image.height, frames}); !begun) {
        return begun;
    }
    return sink.image(image, 0);
}

}  // namespace zem
