#include "archive/pattern_cutter.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "archive/cell_grid.hpp"
#include "archive/color_remap.hpp"
#include "archive/pattern_record.hpp"
#include "palette/color_registry.hpp"
#include "platform/binary_writer.hpp"
#include "platform/message_sink.hpp"
#include "platform/sjis_messages.hpp"

namespace zem {

namespace {

constexpr std::int32_t kMaxPatternTotal = static_cast<std::int32_t>(kMaxWordValue);

constexpr char kLastPatternFormat[] = "..#%d";
constexpr char kCellSizeFormat[] = "(%ux%u) ";
constexpr char kCellLineFormat[] =
    "width(%u,%u) height(%u/%u,%u) linebytes(%u) patsize(%lu), tcolor(%08Xh) offset(%+d,%+d)\n";

// The largest value a pixel of the depth can hold through the 16-bit tcolor field
// without wrapping into a value that means something else.
constexpr std::int64_t largestTransparentValue(std::int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 24:
            return 0xFFFFFF;
        case 32:
            return std::numeric_limits<std::int32_t>::max();
        default:
            return kMaxWordValue;
    }
}

// ---- limits -----------------------------------------------------------------------

// Checks what can be known without scanning: the pattern count, the cell size, the
// plain row length.
Status fitsWithoutScan(const RunCounters& counters, const ImageCut& cut, const CellGrid& grid) {
    const auto patternsBefore = static_cast<std::uint64_t>(std::max(counters.patternTotal, 0));
    if (patternsBefore + grid.cellCount() > static_cast<std::uint64_t>(kMaxPatternTotal)) {
        return Status::failure(kTooManyPatternsText);
    }
    if (grid.cellWidth > kMaxWordValue || grid.cellHeight > kMaxWordValue || cut.plainLinebytes > kMaxWordValue) {
        return Status::failure(kPatternTooLargeText);
    }
    return Status::success();
}

// The longest run-coded row a cell can give: every segment padded as far as it goes.
std::uint64_t worstLinebytes(const ImageCut& cut, const CellGrid& grid) {
    if (cut.transparent < 0) {
        return cut.plainLinebytes;
    }
    const std::uint64_t segments = maxSegmentsPerRow(grid.cellWidth);
    return std::max<std::uint64_t>(cut.plainLinebytes, segments * (kDescriptorSize + 3) + cut.rowBytes);
}

// Checks that every run-coded row fits its 16-bit field and that the memory total
// stays countable. Only an image whose worst case does not fit is scanned ahead.
Status fitsAfterScan(const RunCounters& counters, const ImageCut& cut, const CellGrid& grid,
                     const CellGeometry& geometry, const ImageRows& image, std::span<RunDescriptor> descriptors) {
    const std::uint64_t cells = grid.cellCount();
    const std::uint64_t worstRecord =
        kRecordLengthField + kLargestHeaderSize + grid.cellHeight * worstLinebytes(cut, grid);
    const std::uint64_t memoryRoom = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) -
                                     static_cast<std::uint64_t>(std::max(counters.memoryTotal, 0));
    if (worstLinebytes(cut, grid) <= kMaxWordValue && cells * worstRecord <= memoryRoom) {
        return Status::success();
    }
    ImageCut plan = cut;
    std::uint64_t imageBytes = 0;
    for (std::uint64_t r = 0; r < grid.rows; ++r) {
        for (std::uint64_t c = 0; c < grid.columns; ++c) {
            bool runCoded = false;
            const std::uint32_t linebytes = cellLinebytes(cut, grid, cellStart(image, grid, r, c, cut.bytesPerPixel),
                                                          image.rowStep, descriptors, runCoded);
            if (linebytes > kMaxWordValue) {
                return Status::failure(kPatternTooLargeText);
            }
            imageBytes += recordBytes(nextRecordLayout(plan, grid, geometry), grid, linebytes);
        }
    }
    if (imageBytes > memoryRoom) {
        return Status::failure(kPatternDataTooLargeText);
    }
    return Status::success();
}

// ---- progress ---------------------------------------------------------------------

// The division height a record carries: the whole cell unless a smaller one is asked for.
std::uint32_t settledDivHeight(std::uint32_t requested, std::uint32_t cellHeight) {
    return requested == 0 || requested > cellHeight ? cellHeight : requested;
}

// Tells of a division height that was corrected or does not divide the cell evenly.
void noteDivHeight(MessageSink& messages, std::uint32_t requested, std::uint32_t cellHeight) {
    if (requested == 0) {
        return;
    }
    if (requested > cellHeight) {
        messages.print(sjis::kDivCorrected, static_cast<int>(requested));
        return;
    }
    const std::uint32_t remainder = cellHeight % requested;
    if (remainder != 0) {
        messages.print(sjis::kDivRemainder, static_cast<int>(remainder));
    }
}

void printCellLine(MessageSink& messages, const ImageCut& cut, const CellGrid& grid, const CellGeometry& geometry,
                   std::uint32_t linebytes) {
    messages.print(kCellLineFormat, grid.cellWidth, geometry.gapX, cut.divHeight, grid.cellHeight, geometry.gapY,
                   linebytes, static_cast<unsigned long>(std::uint64_t{linebytes} * grid.cellHeight),
                   static_cast<unsigned>(cut.transparent), geometry.offsetX, geometry.offsetY);
}

// The descriptor buffer is measured against the run's memory budget like an image
// block, before it is allocated.
bool descriptorsFitBudget(const CutContext& context, std::uint64_t count) {
    return count <= context.memoryBudget / sizeof(RunDescriptor);
}

// Runs the descriptor buffer through an allocation that may fail.
bool allocateDescriptors(std::vector<RunDescriptor>& descriptors, std::uint64_t count) {
    try {
        if (count > descriptors.max_size()) {
            return false;
        }
        descriptors.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}
// Sets up what every record of the image shares, remapping the palette of an 8-bit
// image that is not converted.
ImageCut prepareCut(CutContext& context, const ImageRows& image, const PatternSource& source, const ImageParams& params,
                    std::string_view name, CutSummary& summary) {
    ImageCut cut;
    cut.bitsPerPixel = params.bitsPerPixel;
    cut.bytesPerPixel = bytesPerPixelOf(params.bitsPerPixel);
    cut.name = name.substr(0, std::min<std::size_t>(name.size(), kMaxNameLength));
    summary.remapped = params.bitsPerPixel == kIndexedDepth && !params.halftone;
    RemapResult remap;
    remap.transparent = params.key.index;
    if (summary.remapped) {
        remap = remapColors(context.registry, image, source, params.key, params.rawIndex);
    }
    summary.usedColors = remap.usedColors;
    cut.transparent = remap.transparent;
    // A negative value, or one that cannot reach the 16-bit field unchanged, makes no
    // pixel transparent: it is stored as "none".
    if (cut.transparent < 0 || cut.transparent > largestTransparentValue(params.bitsPerPixel)) {
        cut.transparent = kNoTransparentIndex;
    }
    return cut;
}

// Fills in the row sizes of a cell once the grid is known.
void settleRowSizes(ImageCut& cut, const CellGrid& grid, const CellGeometry& geometry) {
    cut.divHeight = settledDivHeight(geometry.divHeight, grid.cellHeight);
    const std::uint64_t rowBytes = std::uint64_t{grid.cellWidth} * cut.bytesPerPixel;
    cut.rowBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(rowBytes, kScanUnencodable));
    cut.plainLinebytes =
        static_cast<std::uint32_t>(std::min<std::uint64_t>((rowBytes + 7) & ~std::uint64_t{3}, kScanUnencodable));
}

// Appends one record per cell, advancing the run's totals.
void writeCells(CutContext& context, ImageCut& cut, const CellGrid& grid, const ImageRows& image,
                const ImageParams& params, std::span<RunDescriptor> descriptors) {
    const CellGeometry& geometry = params.geometry;
    for (std::uint64_t r = 0; r < grid.rows; ++r) {
        for (std::uint64_t c = 0; c < grid.columns; ++c) {
            const std::uint8_t* start = cellStart(image, grid, r, c, cut.bytesPerPixel);
            bool runCoded = false;
            const std::uint32_t linebytes = cellLinebytes(cut, grid, start, image.rowStep, descriptors, runCoded);
            if (context.messages.verbosity() >= 2) {
                printCellLine(context.messages, cut, grid, geometry, linebytes);
            }
            const RecordLayout layout = nextRecordLayout(cut, grid, geometry);
            context.counters.memoryTotal += static_cast<std::int32_t>(recordBytes(layout, grid, linebytes));

            writeRecordHead(cut, grid, geometry, params.key, layout, linebytes, context.archive);
            if (runCoded) {
                writeRunRows(start, cut.rowBytes, grid.cellHeight, image.rowStep, linebytes, descriptors,
                             context.archive);
            } else {
                writePlainRows(start, cut.rowBytes, grid.cellHeight, image.rowStep, linebytes, context.archive);
            }
            ++context.counters.patternTotal;
        }
    }
}

}  // namespace

Status cutPatterns(CutContext& context, PatternSource& source, const ImageParams& params, std::string_view name,
                   CutSummary& summary) {
    summary = CutSummary{};
    summary.patternsBefore = context.counters.patternTotal;
    summary.colorsBefore = context.registry.count();
    if (bytesPerPixelOf(params.bitsPerPixel) == 0) {
        return Status::failure(kUnsupportedDepthText);
    }
    const ImageRows image = imageRowsOf(source);
    ImageCut cut = prepareCut(context, image, source, params, name, summary);
    const CellGrid grid = layOutGrid(image, params.geometry);
    settleRowSizes(cut, grid, params.geometry);
    summary.cellWidth = grid.cellWidth;
    summary.cellHeight = grid.cellHeight;

    std::vector<RunDescriptor> descriptors;
    if (grid.cellCount() > 0) {
        if (Status fits = fitsWithoutScan(context.counters, cut, grid); !fits) {
            return fits;
        }
        // Cells lie inside the image, so the buffer is never larger than the image's
        // own pixel count; no buffer is needed when nothing is transparent.
        const std::uint64_t needed = cut.transparent >= 0 ? maxSegmentsPerRow(grid.cellWidth) * grid.cellHeight : 0;
        if (!descriptorsFitBudget(context, needed) || !allocateDescriptors(descriptors, needed)) {
            return Status::failure(kOutOfMemoryText);
        }
        if (Status fits = fitsAfterScan(context.counters, cut, grid, params.geometry, image, descriptors); !fits) {
            return fits;
        }
    }
    noteDivHeight(context.messages, params.geometry.divHeight, grid.cellHeight);
    if (grid.zeroStride()) {
        context.messages.write(kEmptyCellNote);
    }
    writeCells(context, cut, grid, image, params, descriptors);
    return Status::success();
}

void writeImageProgress(CutContext& context, const CutSummary& summary) {
    MessageSink& messages = context.messages;
    const std::int32_t total = context.counters.patternTotal;
    if (messages.verbosity() == 1) {
        if (total - summary.patternsBefore >= 2) {
            messages.print(kLastPatternFormat, total - 1);
        }
        messages.print(kCellSizeFormat, summary.cellWidth, summary.cellHeight);
    }
    if (summary.remapped && messages.verbosity() >= 1) {
        const std::int32_t colors = context.registry.count();
        messages.print(sjis::kColorSummary, summary.usedColors, colors - summary.colorsBefore, colors);
    }
}

}  // namespace zem
