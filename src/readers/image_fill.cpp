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
    image.pixelWidth = static_cast<std::uint32_t>(layout.zoomedWidth);
    image.pixelHeight = static_cast<std::uint32_t>(layout.zoomedHeight);
    image.depth = static_cast<std::int32_t>(layout.depth);
    image.rowBytes = layout.outputStride;
}

// Fills the rows once the memory is had and the color table read.
bool fillRows(RowDecoder& decoder, const FillLayout& layout, const CellGeometry& geometry, TransparentKey& key,
              ReaderMemory& memory, DecodedImage& image, RowReader& reader, std::vector<std::uint8_t>& indices) {
    std::uint8_t* pixels = image.pixels();
    if (!decoder.startRows()) {
        return false;
    }
    if (!layout.converting) {
        return readsDirect(layout) ? fillIndexedDirect(decoder, layout, pixels)
                                   : fillIndexedZoomed(layout, pixels, reader, indices);
    }
    std::memcpy(image.colors.data(), halftonePalette.data(), kPaletteBytes);
    if (key.byColor) {
        key.index = kNoTransparentIndex;
    }
    return fillConverting(layout, geometry, key, memory.sourcePalette, pixels, reader, indices);
}

// The image's palette and rows, charged against the run's memory budget, then
// offered to the sink (when there is one) before anything is allocated.
Status admitImage(const FillLayout& layout, const ReaderMemory& memory, ImageSink* sink) {
    const std::uint64_t charged =
        kImageHeadAllowance + std::uint64_t{layout.paletteCount} * kPaletteEntryBytes + layout.imageSize;
    if (charged > memory.maxImageBytes) {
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

Status fillImage(RowDecoder& decoder, const FillLayout& layout, const CellGeometry& geometry, TransparentKey& key,
                 ReaderMemory& memory, DecodedImage& image) {
    RowReader reader(decoder, layout);
    std::vector<std::uint8_t> indices;
    if (!allocateImage(layout, image, reader, indices)) {
        return Status::failure(msg::OutOfMemory);
    }
    describeImage(layout, image);
    if (layout.indexedSource) {
        // A converted image keeps its colors in the run-long source palette.
        std::uint8_t* table = layout.converting ? memory.sourcePalette.data() : image.colors.data();
        if (!decoder.readColorTable(std::span<std::uint8_t>(table, layout.tableEntries * kPaletteEntryBytes))) {
            return Status::failure(msg::UnexpectedEnd);
        }
    }
    try {
        if (!fillRows(decoder, layout, geometry, key, memory, image, reader, indices)) {
            return Status::failure(msg::UnexpectedEnd);
        }
    } catch (const std::bad_alloc&) {
        return Status::failure(msg::OutOfMemory);
    }
    clearRowPadding(layout, image.pixels());
    return Status::success();
}

// decodeRows, with the sink (when there is one) asked before the image is allocated.
Status decodeAdmitted(RowDecoder& decoder, const ImageParams& params, ReaderMemory& memory, ImageSink* sink,
                      DecodedImage& image) {
    const std::uint32_t depth = outputDepth(params.bitsPerPixel);
    const bool converting = params.halftone || depth > kIndexedDepth;
    SourceHeader header;
    if (Status read = decoder.readHeader(converting, header); !read) {
        return read;
    }
    const std::optional<FillLayout> layout = computeLayout(header, converting, params.zoomFactor(), depth);
    if (!layout) {
        return Status::failure(decoder.holdsImage() ? msg::OutOfMemory : msg::UnexpectedEnd);
    }
    if (!decoder.holdsImage()) {
        return Status::failure(msg::UnexpectedEnd);
    }
    if (Status admitted = admitImage(*layout, memory, sink); !admitted) {
        return admitted;
    }
    TransparentKey fillKey = params.key;
    if (Status filled = fillImage(decoder, *layout, params.geometry, fillKey, memory, image); !filled) {
        return filled;
    }
    image.key = fillKey;
    return Status::success();
}

}  // namespace

std::uint32_t outputDepth(std::int32_t bitsPerPixel) {
    return bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32 ? static_cast<std::uint32_t>(bitsPerPixel)
                                                                          : std::uint32_t{kIndexedDepth};
}

Status decodeRows(RowDecoder& decoder, const ImageParams& params, ReaderMemory& memory, DecodedImage& image) {
    return decodeAdmitted(decoder, params, memory, nullptr, image);
}

Status decodeSheet(RowDecoder& decoder, const ImageParams& params, ReaderMemory& memory, ImageSink& sink) {
    DecodedImage image;
    if (Status decoded = decodeAdmitted(decoder, params, memory, &sink, image); !decoded) {
        return decoded;
    }
    if (Status begun = sink.begin({PatternLayout::sheet, image.pixelWidth, image.pixelHeight}); !begun) {
        return begun;
    }
    return sink.image(image, 0);
}

}  // namespace zem
