// The palette remap of an 8-bit image: every palette entry the image uses is
// registered in the shared palette and the pixels are rewritten to its indices.
#pragma once

#include <cstdint>

#include "archive/image_rows.hpp"
#include "settings/image_params.hpp"

namespace zem {

class ColorRegistry;

struct RemapResult {
    std::int32_t transparent = kNoTransparentIndex;
    std::int32_t usedColors = 0;
};

// Registers every palette entry the image uses and rewrites the pixels to archive
// palette indices (or keeps them, with `rawIndex`). Returns the transparent index in
// terms of the new pixel values.
RemapResult remapColors(ColorRegistry& registry, const ImageRows& image, const PatternSource& source,
                        const TransparentKey& key, bool rawIndex);

}  // namespace zem
