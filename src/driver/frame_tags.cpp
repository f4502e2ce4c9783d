/*
 * Turns the frame tags of a sheet that has been cut into cells into ranges of pattern numbers, and
 * hands each range to the symbol file and to the progress output. Tags count in frames and
 * patterns in cells, so both are compared through pixel rows after zoom. A grid that does not line
 * up with the frames brings a warning, but the ranges are still written.
 */
#include "driver/frame_tags.hpp"

#include <algorithm>
#include <string>

#include "driver/image_pipeline.hpp"
#include "driver/settings_warnings.hpp"
#include "driver/symbol_file.hpp"
#include "messages/message_sink.hpp"

namespace zem {

namespace {

// Rows of cells whose top row lies above `row`.
std::uint64_t cellRowsAbove(const CellGrid& grid, std::uint64_t row) {
    // Keeps the division below from dividing by zero; each tag's range then has count 0.
    if (grid.zeroStride()) {
        return 0;
    }
    // Rounds up, since a row of cells belongs above as soon as its top does: with strideY 8, row
    // 16 gives 2 and row 17 gives 3. The cap keeps frames below the last row of cells from
    // counting cells that do not exist.
    return std::min<std::uint64_t>(grid.rows, (row + grid.strideY - 1) / grid.strideY);
}

}  // namespace

PatternRange tagPatterns(const CellGrid& grid, std::uint64_t frameRows, const FrameTag& tag,
                         std::int32_t firstPattern) {
    const std::uint64_t before = cellRowsAbove(grid, tag.from * frameRows);
    // `to` is the last frame of the tag, itself included, so the range ends where the next frame
    // starts; widening first keeps the + 1 from wrapping. With 4 columns, strideY and frameRows
    // 16, frames 2 to 3 and firstPattern 10, before is 2 and through 4: first 18, count 8.
    const std::uint64_t through = cellRowsAbove(grid, (std::uint64_t{tag.to} + 1) * frameRows);
    // The cut has stored every cell, so these fit the pattern counter.
    return {firstPattern + static_cast<std::int32_t>(before * grid.columns),
            static_cast<std::int32_t>((through - before) * grid.columns)};
}

bool gridFollowsFrames(const CellGrid& grid, const CellGeometry& geometry, std::uint64_t frameRows) {
    // The zero stride test must stay ahead of the remainder, which would divide by zero.
    return geometry.divHeight == 0 && !grid.zeroStride() && frameRows % grid.strideY == 0;
}

void writeFrameTags(ImageWork& work, const CutFrames& cut) {
    if (!cut.withSymbols || cut.frames.tags.empty()) {
        return;
    }
    // The grid is compared in zoomed rows, so a frame height of 24 at zoom 2 counts as 48.
    const std::uint64_t frameRows = std::uint64_t{cut.frames.frameHeight} * cut.zoom;
    const std::string path(cut.path);
    if (!gridFollowsFrames(cut.grid, cut.geometry, frameRows)) {
        work.warnings.warn(msg::WarnGridNotFrames, path.c_str(), static_cast<unsigned>(frameRows));
    }
    const std::string image = imageSymbolName(cut.path);
    MessageSink& messages = work.cut.messages;
    for (const FrameTag& tag : cut.frames.tags) {
        const std::string name = rangeSymbolName(image, tag.name);
        const PatternRange range = tagPatterns(cut.grid, frameRows, tag, cut.firstPattern);
        // Without a symbol file the progress line below is still written.
        if (work.symbols != nullptr) {
            work.symbols->writePatternRange(name, range.first, range.count);
        }
        if (messages.verbosity() == 1) {
            messages.say(msg::ProgressTag, name.c_str(), range.first, range.count);
        }
    }
}

void warnPaletteChange(ImageWork& work, std::string_view path, const SheetFrames& frames) {
    // Frame 0 stands for no change, as only a later frame can change the palette.
    if (frames.paletteChangeFrame != 0) {
        work.warnings.warn(msg::WarnPaletteChangesUsedEntry, std::string(path).c_str(), frames.paletteChangeFrame,
                           frames.paletteChangeEntry);
    }
}

}  // namespace zem
