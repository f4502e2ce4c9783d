// The limits of the archive format that an image's size and the statements decide
// before a pixel is read: the run's pattern total, the sides of a cell and the length
// of a row stored without runs. Readers ask before they allocate or decode an image;
// the cutter asks again before it touches the pixels.
#pragma once

#include <cstdint>

#include "archive/cut_context.hpp"
#include "messages/status.hpp"
#include "settings/image_params.hpp"

namespace zem {

// Images about to be cut one after another with the same params: `count` images of
// `width` x `height` pixels after zoom (a sheet is one image; a font one per character).
struct PlannedCut {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t count = 1;
};

// The failure cutting the planned images would meet on their sizes alone, or success.
// In the cutter's order: a depth the archive does not store; for the first image too
// many patterns for the run's total, then a cell side or a plain row beyond 16 bits;
// then too many patterns for all of them together. An image without a whole cell
// adds no pattern and fails nothing.
Status checkPatternLimits(const RunCounters& counters, const ImageParams& params, const PlannedCut& planned);

}  // namespace zem
