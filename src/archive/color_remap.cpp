/*
 * Marks which byte values occur in an 8-bit image, registers the palette entries behind them and
 * rewrites the pixels in place through a 256-entry map. The marks are taken first because they
 * refer to the old values, and they decide which entries are registered, whether a rewrite is
 * needed and how far the map is read. The transparent index is carried along into the new
 * numbering.
 */
#include "archive/color_remap.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "archive/byte_map.hpp"
#include "palette/color_registry.hpp"

namespace zem {

namespace {

constexpr int kColorValues = 256;

// The width in pixels serves as the row length in bytes, which holds only at one byte per pixel.
ImageRows byteRowsOf(const ImageRows& image) {
    return ImageRows{image.bottomRow, image.rowStep, image.width, image.height};
}

void markUsedValues(const ImageRows& image, std::array<bool, kColorValues>& used) {
    markUsedBytes(byteRowsOf(image), used);
}

// True when every used value keeps its own number, so the rewrite would change nothing.
bool mapsUsedValuesToThemselves(const std::array<bool, kColorValues>& used,
                                const std::array<std::uint8_t, kColorValues>& colorMap) {
    // Unused values are ignored, so a map that differs only there does not cause a rewrite.
    for (std::size_t value = 0; value < used.size(); ++value) {
        if (used[value] && colorMap[value] != value) {
            return false;
        }
    }
    return true;
}

// The highest value that occurs (0 in an image without pixels).
std::uint8_t highestUsedValue(const std::array<bool, kColorValues>& used) {
    // The test comes before the decrement, so value 0 is still checked and the unsigned counter
    // stops without wrapping into an index.
    for (std::size_t value = used.size(); value-- > 0;) {
        if (used[value]) {
            return static_cast<std::uint8_t>(value);
        }
    }
    return 0;
}

void translatePixels(const ImageRows& image, const std::array<std::uint8_t, kColorValues>& colorMap,
                     const std::array<bool, kColorValues>& used) {
    mapBytes(byteRowsOf(image), colorMap, highestUsedValue(used));
}

}  // namespace

RemapResult remapColors(ColorRegistry& registry, const ImageRows& image, const PatternSource& source,
                        const TransparentKey& key, bool rawIndex) {
    std::array<bool, kColorValues> used{};
    markUsedValues(image, used);

    RemapResult result;
    result.transparent = key.index;
    if (key.byColor) {
        // A color key starts as "none" and gets an index only if a used palette entry matches it.
        result.transparent = kNoTransparentIndex;
    } else if (result.transparent >= 0 && result.transparent < kColorValues &&
               !used[static_cast<std::size_t>(result.transparent)]) {
        result.transparent = kNoTransparentIndex;
    }
    const std::int32_t transparentEntry = result.transparent;

    // A value without a palette entry has no color: it keeps its value as a raw index
    // and becomes black (archive index 0) otherwise.
    std::array<std::uint8_t, kColorValues> colorMap{};
    if (rawIndex) {
        for (int value = 0; value < kColorValues; ++value) {
            colorMap[static_cast<std::size_t>(value)] = static_cast<std::uint8_t>(value);
        }
    }

    // The clamp keeps `i` inside the 256-entry arrays: a count of 300 gives 256, a negative one
    // gives 0.
    const int entries = source.palette == nullptr ? 0 : std::clamp(source.paletteCount, 0, kColorValues);
    bool transparentFound = false;
    for (int i = 0; i < entries; ++i) {
        if (!used[static_cast<std::size_t>(i)]) {
            continue;
        }
        ++result.usedColors;
        const std::uint8_t* entry = source.palette + 4 * static_cast<std::size_t>(i);
        const std::uint8_t blue = entry[0];
        const std::uint8_t green = entry[1];
        const std::uint8_t red = entry[2];
        const int newIndex = rawIndex ? i : registry.registerColor(red, green, blue, i);
        colorMap[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(newIndex);
        // The first match wins, but later used entries must still be registered and mapped, so the
        // loop goes on.
        if (transparentFound) {
            continue;
        }
        const bool isTransparent =
            key.byColor ? (red == key.red() && green == key.green() && blue == key.blue()) : i == transparentEntry;
        if (isTransparent) {
            // If old index 3 is registered as 12, its pixels become 12 and so does the transparent
            // index.
            result.transparent = newIndex;
            transparentFound = true;
        }
    }

    // A used transparent value beyond the palette turned black above, so it no longer
    // tells transparent pixels apart.
    if (!rawIndex && !key.byColor && !transparentFound && result.transparent >= 0 &&
        result.transparent < kColorValues) {
        // With 16 palette entries and transparent value 200, those pixels become 0, the same as
        // black ones.
        result.transparent = kNoTransparentIndex;
    }
    if (!rawIndex && !mapsUsedValuesToThemselves(used, colorMap)) {
        translatePixels(image, colorMap, used);
    }
    return result;
}

}  // namespace zem
