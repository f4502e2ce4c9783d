// The constants of a sheet of frames: each tag of its frames names the patterns whose
// cell's top row lies in those frames (ZEM_<image>_<tag> the first, ..._COUNT how
// many), written after the image's own constants; progress lines list them.
// Warnings: a cell grid that does not follow the frames, a later frame's palette
// changing an entry the frames use (a tag constant named like another is the symbol
// file's warning).
#pragma once

#include <cstdint>
#include <string_view>

#include "archive/cell_grid.hpp"
#include "readers/image_sink.hpp"

namespace zem {

struct ImageWork;

struct PatternRange {
    std::int32_t first = 0;  // the pattern number the range starts at
    std::int32_t count = 0;
};

// The patterns of the tag's frames in a sheet cut by `grid` whose frames are
// `frameRows` rows each (after zoom), the sheet's first pattern being `firstPattern`.
PatternRange tagPatterns(const CellGrid& grid, std::uint64_t frameRows, const FrameTag& tag, std::int32_t firstPattern);

// True when every frame starts at a row of cells and no *Div cuts the cells.
bool gridFollowsFrames(const CellGrid& grid, const CellGeometry& geometry, std::uint64_t frameRows);

// What a cut sheet of frames adds: its tag constants (when `withSymbols`) and their
// progress lines, and the warnings.
struct CutFrames {
    std::string_view path;
    const SheetFrames& frames;
    const CellGrid& grid;
    const CellGeometry& geometry;
    std::uint32_t zoom = 1;  // the factor, at least 1
    std::int32_t firstPattern = 0;
    bool withSymbols = true;
};
void writeFrameTags(ImageWork& work, const CutFrames& cut);

// The warning of a later frame's palette changing an entry the sheet uses.
void warnPaletteChange(ImageWork& work, std::string_view path, const SheetFrames& frames);

}  // namespace zem
