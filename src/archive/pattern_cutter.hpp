// The pattern cutter: turns one decoded image into pattern records.
//
// The image's colors are mapped into the shared palette, the image is divided into a
// grid of equal cells, and one record per cell is appended to the archive; rows that
// hold transparent pixels are stored as runs of skipped and stored bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "archive/cut_context.hpp"
#include "archive/row_encoder.hpp"
#include "messages/status.hpp"
#include "settings/image_params.hpp"
#include "settings/pattern_source.hpp"

namespace zem {

// What the run tells of an image once it is cut.
struct CutSummary {
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    bool remapped = false;  // the palette remap ran (8-bit images that are not converted)
    std::int32_t usedColors = 0;
    std::int32_t patternsBefore = 0;  // the run's totals when the cut began
    std::int32_t colorsBefore = 0;
};

// Cuts the image and appends its records, advancing the run's pattern and memory
// totals. Uses the params' geometry, key, depth, halftone and raw-index flags; the
// pixels are rewritten in place by the palette remap. Fails when the image cannot be
// stored in the archive format (first what its size decides, checkPatternLimits,
// before the remap; then a run-coded row beyond 16 bits or a memory total beyond its
// counter) or its run descriptors do not fit the run's memory budget; nothing of the
// image is appended then.
Status cutPatterns(CutContext& context, PatternSource& source, const ImageParams& params, std::string_view name,
                   CutSummary& summary);

// The progress lines of a cut image: the last pattern number and the cell size (at
// verbosity 1), and the color summary of a remapped image. The driver writes them
// after the first image of a file.
void writeImageProgress(CutContext& context, const CutSummary& summary);

}  // namespace zem
