/*
 * Weighs a planned cut by arithmetic alone, changing no counter. The cell grid laid out from the
 * planned size gives the patterns per image, which are held against the room left in the run's
 * total, first for one image and then for all of them. The first limit exceeded decides the
 * message returned.
 */
#include "archive/pattern_limits.hpp"

#include <algorithm>
#include <optional>

#include "archive/archive_format.hpp"
#include "archive/cell_grid.hpp"
#include "archive/row_encoder.hpp"
#include "platform/checked_math.hpp"

namespace zem {

namespace {

constexpr std::uint64_t kMaxPatternTotal = kMaxWordValue;

// Patterns the archive still has numbers for.
std::uint64_t patternRoom(const RunCounters& counters) {
    // A negative total counts as zero; cast directly, it would wrap to a huge number and leave no
    // room.
    const auto before = static_cast<std::uint64_t>(std::max(counters.patternTotal, 0));
    return before < kMaxPatternTotal ? kMaxPatternTotal - before : 0;
}

// Whether a cell's sides and its row stored without runs fit their 16-bit fields.
bool cellFitsRecord(const CellGrid& grid, std::uint32_t bytesPerPixel) {
    const std::uint64_t plainLinebytes = segmentSize(std::uint64_t{grid.cellWidth} * bytesPerPixel);
    return grid.cellWidth <= kMaxWordValue && grid.cellHeight <= kMaxWordValue && plainLinebytes <= kMaxWordValue;
}

}  // namespace

Status checkPatternLimits(const RunCounters& counters, const ImageParams& params, const PlannedCut& planned) {
    if (planned.count == 0) {
        return Status::success();
    }
    const std::uint32_t bytesPerPixel = bytesPerPixelOf(params.bitsPerPixel);
    if (bytesPerPixel == 0) {
        return Status::failure(msg::UnsupportedDepth);
    }
    const CellGrid grid = layOutGrid(planned.width, planned.height, params.geometry);
    const std::optional<std::uint64_t> cells = checkedMul(grid.columns, grid.rows);
    // Leaving here also keeps the division below from dividing by zero.
    if (cells && *cells == 0) {
        return Status::success();
    }
    const std::uint64_t room = patternRoom(counters);
    if (!cells || *cells > room) {
        return Status::failure(msg::TooManyPatterns);
    }
    if (!cellFitsRecord(grid, bytesPerPixel)) {
        return Status::failure(msg::PatternTooLarge);
    }
    // Dividing avoids overflow in count times cells: with room for 100 and 30 cells each, 3 images
    // pass and 4 fail.
    if (planned.count > room / *cells) {
        return Status::failure(msg::TooManyPatterns);
    }
    return Status::success();
}

}  // namespace zem
