#include "archive/pattern_cutter.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "archive/cell_grid.hpp"
#include "archive/color_remap.hpp"
#include "archive/pattern_limits.hpp"
#include "archive/pattern_record.hpp"
#include "messages/message_sink.hpp"
#include "palette/color_registry.hpp"
#include "platform/binary_writer.hpp"
#include "platform/worker_thread.hpp"

namespace zem {

namespace {

// Descriptors the cutter keeps for one cell (1 MiB of them): a cell that can have more
// is scanned once to measure it and again, row by row, as it is written.
constexpr std::uint64_t kHeldDescriptors = (std::uint64_t{1} << 20U) / sizeof(RunDescriptor);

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

// The longest run-coded row a cell can give: every segment padded as far as it goes.
std::uint64_t worstLinebytes(const ImageCut& cut, const CellGrid& grid) {
    if (cut.transparent < 0) {
        return cut.plainLinebytes;
    }
    const std::uint64_t segments = maxSegmentsPerRow(grid.cellWidth);
    return std::max<std::uint64_t>(cut.plainLinebytes, segments * (kDescriptorSize + 3) + cut.rowBytes);
}

// What the image's size decides (the pattern count, the cell size, the plain row
// length) is checked by checkPatternLimits before the cut begins. This checks that
// every run-coded row fits its 16-bit field and that the memory total stays
// countable. Only an image whose worst case does not fit is scanned ahead.
Status fitsAfterScan(const RunCounters& counters, const ImageCut& cut, const CellGrid& grid,
                     const CellGeometry& geometry, const ImageRows& image, std::span<RunDescriptor> descriptors) {
    const std::uint64_t cells = grid.cellCount();
    const std::uint64_t worstRecord =
        kRecordLengthField + kLargestHeaderSize + grid.cellHeight * worstLinebytes(cut, grid);
    const std::uint64_t memoryRoom = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) -
                                     static_cast<std::uint64_t>(std::max(counters.recordBytesTotal, 0));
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
                return Status::failure(msg::PatternTooLarge);
            }
            imageBytes += recordBytes(nextRecordLayout(plan, grid, geometry), grid, linebytes);
        }
    }
    if (imageBytes > memoryRoom) {
        return Status::failure(msg::PatternDataTooLarge);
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
        messages.say(msg::DivCorrected, static_cast<int>(requested));
        return;
    }
    const std::uint32_t remainder = cellHeight % requested;
    if (remainder != 0) {
        messages.say(msg::DivRemainder, static_cast<int>(remainder));
    }
}

void printCellLine(MessageSink& messages, const ImageCut& cut, const CellGrid& grid, const CellGeometry& geometry,
                   std::uint32_t linebytes) {
    messages.say(msg::CellDetail, grid.cellWidth, geometry.gapX, cut.divHeight, grid.cellHeight, geometry.gapY,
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
    summary.remapped = !params.converts();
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
    cut.plainLinebytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(segmentSize(rowBytes), kScanUnencodable));
}

// Appends the record of one cell whose linebytes are known, advancing the run's totals.
void writeCell(CutContext& context, ImageCut& cut, const CellGrid& grid, const ImageRows& image,
               const ImageParams& params, const std::uint8_t* start, std::uint32_t linebytes, bool runCoded,
               std::span<const RunDescriptor> descriptors) {
    const CellGeometry& geometry = params.geometry;
    if (context.messages.verbosity() >= 2) {
        printCellLine(context.messages, cut, grid, geometry, linebytes);
    }
    const RecordLayout layout = nextRecordLayout(cut, grid, geometry);
    context.counters.recordBytesTotal += static_cast<std::int32_t>(recordBytes(layout, grid, linebytes));

    writeRecordHead(cut, grid, geometry, params.key, layout, linebytes, context.archive);
    if (runCoded && descriptorsHoldCell(grid, descriptors)) {
        writeScannedRunRows(start, cut.rowBytes, grid.cellHeight, image.rowStep, linebytes, descriptors,
                            context.archive);
    } else if (runCoded) {
        writeRescannedRows(start, grid.cellWidth, grid.cellHeight, image.rowStep, linebytes, cut.transparent,
                           cut.bitsPerPixel, context.archive);
    } else {
        writePlainRows(start, cut.rowBytes, grid.cellHeight, image.rowStep, linebytes, context.archive);
    }
    ++context.counters.patternTotal;
}

// The scan of one row of cells: each cell's linebytes, whether it is run-coded, and
// its descriptors at `perCell` apart.
struct CellRowScan {
    std::vector<RunDescriptor> descriptors;
    std::vector<std::uint32_t> linebytes;
    std::vector<std::uint8_t> runCoded;

    void scan(const ImageCut& cut, const CellGrid& grid, const ImageRows& image, std::uint64_t cellRow,
              std::size_t perCell) {
        for (std::uint64_t c = 0; c < grid.columns; ++c) {
            bool coded = false;
            linebytes[c] = cellLinebytes(cut, grid, cellStart(image, grid, cellRow, c, cut.bytesPerPixel),
                                         image.rowStep, cellDescriptors(c, perCell), coded);
            runCoded[c] = coded ? 1 : 0;
        }
    }
    std::span<RunDescriptor> cellDescriptors(std::uint64_t column, std::size_t perCell) {
        return std::span<RunDescriptor>(descriptors.data() + column * perCell, perCell);
    }
};

// Whether the rows of cells are scanned on a worker ahead of their writing: cells
// with a transparent value, whose whole row of descriptors fits the descriptors the
// cutter keeps (each of the two rows in flight).
bool scansAhead(const ImageCut& cut, const CellGrid& grid) {
    const std::uint64_t perCell = maxSegmentsPerRow(grid.cellWidth) * grid.cellHeight;
    return cut.transparent >= 0 && grid.rows > 1 && grid.columns * perCell <= kHeldDescriptors;
}

// writeCells with the scan of the next row of cells on a worker thread while the
// current row's records are written. The same records in the same order.
void writeCellsScannedAhead(CutContext& context, ImageCut& cut, const CellGrid& grid, const ImageRows& image,
                            const ImageParams& params) {
    const std::size_t perCell = static_cast<std::size_t>(maxSegmentsPerRow(grid.cellWidth) * grid.cellHeight);
    std::array<CellRowScan, 2> rows;
    for (CellRowScan& row : rows) {
        row.descriptors.resize(static_cast<std::size_t>(grid.columns) * perCell);
        row.linebytes.resize(static_cast<std::size_t>(grid.columns));
        row.runCoded.resize(static_cast<std::size_t>(grid.columns));
    }
    const ImageCut scanCut = cut;  // the worker's own copy; writing the records changes `cut`
    WorkerThread worker(kOverlapScans);
    rows[0].scan(scanCut, grid, image, 0, perCell);
    for (std::uint64_t r = 0; r < grid.rows; ++r) {
        CellRowScan& current = rows[r % 2];
        if (r + 1 < grid.rows) {
            CellRowScan& next = rows[(r + 1) % 2];
            worker.start(
                [&next, &scanCut, &grid, &image, r, perCell] { next.scan(scanCut, grid, image, r + 1, perCell); });
        }
        for (std::uint64_t c = 0; c < grid.columns; ++c) {
            writeCell(context, cut, grid, image, params, cellStart(image, grid, r, c, cut.bytesPerPixel),
                      current.linebytes[c], current.runCoded[c] != 0, current.cellDescriptors(c, perCell));
        }
        worker.wait();
    }
}

// Appends one record per cell, advancing the run's totals.
void writeCells(CutContext& context, ImageCut& cut, const CellGrid& grid, const ImageRows& image,
                const ImageParams& params, std::span<RunDescriptor> descriptors) {
    if (scansAhead(cut, grid)) {
        try {
            writeCellsScannedAhead(context, cut, grid, image, params);
            return;
        } catch (const std::bad_alloc&) {
            // Nothing written yet: the cells are cut one by one below.
        }
    }
    for (std::uint64_t r = 0; r < grid.rows; ++r) {
        for (std::uint64_t c = 0; c < grid.columns; ++c) {
            const std::uint8_t* start = cellStart(image, grid, r, c, cut.bytesPerPixel);
            bool runCoded = false;
            const std::uint32_t linebytes = cellLinebytes(cut, grid, start, image.rowStep, descriptors, runCoded);
            writeCell(context, cut, grid, image, params, start, linebytes, runCoded, descriptors);
        }
    }
}

}  // namespace

Status cutPatterns(CutContext& context, PatternSource& source, const ImageParams& params, std::string_view name,
                   CutSummary& summary) {
    summary = CutSummary{};
    summary.patternsBefore = context.counters.patternTotal;
    summary.colorsBefore = context.registry.count();
    const ImageRows image = imageRowsOf(source);
    if (Status fits = checkPatternLimits(context.counters, params, {image.width, image.height, 1}); !fits) {
        return fits;
    }
    ImageCut cut = prepareCut(context, image, source, params, name, summary);
    const CellGrid grid = layOutGrid(image, params.geometry);
    settleRowSizes(cut, grid, params.geometry);
    summary.cellWidth = grid.cellWidth;
    summary.cellHeight = grid.cellHeight;

    std::vector<RunDescriptor> descriptors;
    if (grid.cellCount() > 0) {
        // The buffer holds the segments of a whole cell up to a fixed size; larger cells
        // are scanned twice instead. No buffer is needed when nothing is transparent.
        const std::uint64_t needed =
            cut.transparent >= 0
                ? std::min<std::uint64_t>(maxSegmentsPerRow(grid.cellWidth) * grid.cellHeight, kHeldDescriptors)
                : 0;
        if (!descriptorsFitBudget(context, needed) || !allocateDescriptors(descriptors, needed)) {
            return Status::failure(msg::OutOfMemory);
        }
        if (Status fits = fitsAfterScan(context.counters, cut, grid, params.geometry, image, descriptors); !fits) {
            return fits;
        }
    }
    noteDivHeight(context.messages, params.geometry.divHeight, grid.cellHeight);
    if (grid.zeroStride()) {
        context.messages.say(msg::EmptyCellNote);
    }
    writeCells(context, cut, grid, image, params, descriptors);
    return Status::success();
}

void writeImageProgress(CutContext& context, const CutSummary& summary) {
    MessageSink& messages = context.messages;
    const std::int32_t total = context.counters.patternTotal;
    if (messages.verbosity() == 1) {
        if (total - summary.patternsBefore >= 2) {
            messages.say(msg::ProgressLastPattern, total - 1);
        }
        messages.say(msg::ProgressCellSize, summary.cellWidth, summary.cellHeight);
    }
    if (summary.remapped && messages.verbosity() >= 1) {
        const std::int32_t colors = context.registry.count();
        messages.say(msg::ColorSummary, summary.usedColors, colors - summary.colorsBefore, colors);
    }
}

}  // namespace zem
