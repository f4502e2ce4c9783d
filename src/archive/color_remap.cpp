#include "archive/color_remap.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "palette/color_registry.hpp"

namespace zem {

namespace {

constexpr int kColorValues = 256;

// Pixels handled per step by the remap loops, unrolled so that the loop itself costs
// little next to the one load and store per pixel.
constexpr std::uint32_t kRemapUnroll = 8;

void markUsedValues(const ImageRows& image, std::array<bool, kColorValues>& used) {
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* pixel = image.row(y);
        std::uint32_t x = 0;
        for (; x + kRemapUnroll <= image.width; x += kRemapUnroll) {
            const std::uint8_t* p = pixel + x;
            used[p[0]] = true;
            used[p[1]] = true;
            used[p[2]] = true;
            used[p[3]] = true;
            used[p[4]] = true;
            used[p[5]] = true;
            used[p[6]] = true;
            used[p[7]] = true;
        }
        for (; x < image.width; ++x) {
            used[pixel[x]] = true;
        }
    }
}

// True when every used value keeps its own number, so the rewrite would change nothing.
bool mapsUsedValuesToThemselves(const std::array<bool, kColorValues>& used,
                                const std::array<std::uint8_t, kColorValues>& colorMap) {
    for (std::size_t value = 0; value < used.size(); ++value) {
        if (used[value] && colorMap[value] != value) {
            return false;
        }
    }
    return true;
}

void translatePixels(const ImageRows& image, const std::array<std::uint8_t, kColorValues>& colorMap) {
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint8_t* pixel = image.row(y);
        std::uint32_t x = 0;
        for (; x + kRemapUnroll <= image.width; x += kRemapUnroll) {
            std::uint8_t* p = pixel + x;
            const std::array<std::uint8_t, kRemapUnroll> mapped{colorMap[p[0]], colorMap[p[1]], colorMap[p[2]],
                                                                colorMap[p[3]], colorMap[p[4]], colorMap[p[5]],
                                                                colorMap[p[6]], colorMap[p[7]]};
            std::memcpy(p, mapped.data(), kRemapUnroll);
        }
        for (; x < image.width; ++x) {
            pixel[x] = colorMap[pixel[x]];
        }
    }
}

}  // namespace

RemapResult remapColors(ColorRegistry& registry, const ImageRows& image, const PatternSource& source,
                        const TransparentKey& key, bool rawIndex) {
    std::array<bool, kColorValues> used{};
    markUsedValues(image, used);

    RemapResult result;
    result.transparent = key.index;
    if (key.byColor) {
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
        if (transparentFound) {
            continue;
        }
        const bool isTransparent =
            key.byColor ? (red == key.red() && green == key.green() && blue == key.blue()) : i == transparentEntry;
        if (isTransparent) {
            result.transparent = newIndex;
            transparentFound = true;
        }
    }

    // A used transparent value beyond the palette turned black above, so it no longer
    // tells transparent pixels apart.
    if (!rawIndex && !key.byColor && !transparentFound && result.transparent >= 0 &&
        result.transparent < kColorValues) {
        result.transparent = kNoTransparentIndex;
    }
    if (!rawIndex && !mapsUsedValuesToThemselves(used, colorMap)) {
        translatePixels(image, colorMap);
    }
    return result;
}

}  // namespace zem
