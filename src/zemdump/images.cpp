/*
 * Draws an archive's patterns into RGBA pictures held in memory, either as one contact sheet or as
 * a single enlarged pattern. Both entry points go through decodePattern for the pixels and through
 * allocate for the size check, and both enlarge by repeating pixels. The sheet is painted in
 * layers: background, grid, then patterns, each layer overwriting the one below. The pixel helpers
 * check no bounds, so the layout arithmetic has to keep every coordinate inside the picture. A
 * failure returns false with the reason in `error`, and may leave the output picture partly drawn.
 */
#include "images.hpp"

#include <algorithm>
#include <cstring>

namespace zemdump {

namespace {

constexpr std::uint32_t kRgba = 4;
constexpr std::uint8_t kOpaqueAlpha = 0xFF;

// Decodes pattern `k` at its own size; callers pass a `k` below the pattern count.
bool decodePattern(const ZemArchive* archive, std::uint32_t k, RgbaImage& out, std::string& error) {
    ZemPatternInfo info{};
    zemPatternInfo(archive, k, &info);
    const std::uint64_t pixels = std::uint64_t{info.width} * info.height;
    // Checked before the buffer is sized, so an oversized pattern fails with a message instead of
    // a huge allocation.
    if (pixels > kMaxImagePixels) {
        error = "pattern " + std::to_string(k) + " is too large to draw";
        return false;
    }
    out.width = info.width;
    out.height = info.height;
    out.rgba.assign(static_cast<std::size_t>(pixels) * kRgba, 0);
    // A pattern without pixels skips the decoder and succeeds as an empty picture; composeSheet
    // then draws nothing in its cell.
    if (pixels > 0 && zemDecodeRgba(archive, k, out.rgba.data(), out.rgba.size()) != ZEM_OK) {
        error = "pattern " + std::to_string(k) + " could not be decoded";
        return false;
    }
    return true;
}

// An `x` at or past the width would land in a later row, so callers keep both coordinates in
// range.
void putPixel(RgbaImage& image, std::uint32_t x, std::uint32_t y, const std::uint8_t* rgba) {
    std::memcpy(&image.rgba[(std::size_t{y} * image.width + x) * kRgba], rgba, kRgba);
}

void putGray(RgbaImage& image, std::uint32_t x, std::uint32_t y, std::uint8_t gray) {
    const std::uint8_t rgba[kRgba] = {gray, gray, gray, kOpaqueAlpha};
    putPixel(image, x, y, rgba);
}

void fillGray(RgbaImage& image, std::uint8_t gray) {
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            putGray(image, x, y, gray);
        }
    }
}

// The checkerboard gray of a pixel, counted from the pattern's top left corner.
std::uint8_t checkerGray(std::uint32_t x, std::uint32_t y) {
    // Squares whose column and row numbers add up to an even number are light: (7, 0) gives 0,
    // light; (8, 0) gives 1, dark; (8, 8) gives 2, light again.
    return ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0 ? kCheckerLight : kCheckerDark;
}

// Draws a decoded pattern enlarged by `scale` with its top left corner at (left, top).
void drawPattern(RgbaImage& sheet, const RgbaImage& pattern, std::uint32_t scale, std::uint32_t left,
                 std::uint32_t top) {
    for (std::uint32_t y = 0; y < pattern.height * scale; ++y) {
        for (std::uint32_t x = 0; x < pattern.width * scale; ++x) {
            // Dividing by the scale repeats each source pixel: at scale 3, x = 0 to 2 read source
            // column 0 and x = 3 reads column 1.
            const std::uint8_t* source = &pattern.rgba[(std::size_t{y / scale} * pattern.width + x / scale) * kRgba];
            // Only alpha 0 shows the checkerboard; any other pixel is copied with its alpha,
            // without blending. The squares are counted in sheet pixels, so they keep their size
            // at every scale.
            if (source[3] == 0) {
                putGray(sheet, left + x, top + y, checkerGray(x, y));
            } else {
                putPixel(sheet, left + x, top + y, source);
            }
        }
    }
}

// Marks every multiple of the steps, borders included. With 32-pixel cells the step is 33, and
// four cells across make a width of 133 with lines at 0, 33, 66, 99 and 132.
void drawGrid(RgbaImage& sheet, std::uint32_t stepX, std::uint32_t stepY) {
    for (std::uint32_t y = 0; y < sheet.height; ++y) {
        for (std::uint32_t x = 0; x < sheet.width; ++x) {
            if (x % stepX == 0 || y % stepY == 0) {
                putGray(sheet, x, y, kGridGray);
            }
        }
    }
}

// Takes 64-bit sizes so that the limit is tested before they are narrowed to the picture's 32-bit
// fields.
bool allocate(RgbaImage& image, std::uint64_t width, std::uint64_t height, std::string& error) {
    if (width == 0 || height == 0 || width * height > kMaxImagePixels) {
        error =
            "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is empty or too large";
        return false;
    }
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.rgba.assign(static_cast<std::size_t>(width * height) * kRgba, 0);
    return true;
}

}  // namespace

bool composeSheet(const ZemArchive* archive, std::uint32_t scale, std::uint32_t columns, RgbaImage& sheet,
                  std::string& error) {
    const std::uint32_t count = zemPatternCount(archive);
    if (count == 0) {
        error = "the archive holds no pattern";
        return false;
    }
    std::uint32_t widest = 0;
    std::uint32_t tallest = 0;
    // A first pass over the facts alone finds the common cell size, which must be known before the
    // sheet can be allocated.
    for (std::uint32_t k = 0; k < count; ++k) {
        ZemPatternInfo info{};
        zemPatternInfo(archive, k, &info);
        widest = std::max<std::uint32_t>(widest, info.width);
        tallest = std::max<std::uint32_t>(tallest, info.height);
    }
    const std::uint64_t cellWidth = std::uint64_t{widest} * scale;
    const std::uint64_t cellHeight = std::uint64_t{tallest} * scale;
    // Fewer patterns than columns narrow the sheet. The row count rounds up: 10 patterns in 4
    // columns give (10 + 3) / 4 = 3 rows. `columns` must be at least 1, as `across` is a divisor.
    const std::uint32_t across = std::min(columns, count);
    const std::uint32_t down = (count + across - 1) / across;
    const std::uint64_t stepX = cellWidth + kGridLine;
    const std::uint64_t stepY = cellHeight + kGridLine;
    if (!allocate(sheet, across * stepX + kGridLine, down * stepY + kGridLine, error)) {
        return false;
    }
    // Must come before the grid and the patterns, because it overwrites the whole sheet.
    fillGray(sheet, kEmptyGray);
    drawGrid(sheet, static_cast<std::uint32_t>(stepX), static_cast<std::uint32_t>(stepY));
    for (std::uint32_t k = 0; k < count; ++k) {
        RgbaImage pattern;
        if (!decodePattern(archive, k, pattern, error)) {
            return false;
        }
        // The added line width skips the grid line in front of the cell: with 4 across and a step
        // of 33, pattern 5 sits in column 1 and starts at x = 34.
        const auto left = static_cast<std::uint32_t>((k % across) * stepX + kGridLine);
        const auto top = static_cast<std::uint32_t>((k / across) * stepY + kGridLine);
        drawPattern(sheet, pattern, scale, left, top);
    }
    return true;
}

bool composePattern(const ZemArchive* archive, std::uint32_t pattern, std::uint32_t scale, RgbaImage& image,
                    std::string& error) {
    if (pattern >= zemPatternCount(archive)) {
        error = "there is no pattern " + std::to_string(pattern) + " (the archive holds " +
                std::to_string(zemPatternCount(archive)) + ")";
        return false;
    }
    RgbaImage decoded;
    if (!decodePattern(archive, pattern, decoded, error)) {
        return false;
    }
    // An empty pattern or a scale of 0 fails here, so the loops below never divide by 0.
    if (!allocate(image, std::uint64_t{decoded.width} * scale, std::uint64_t{decoded.height} * scale, error)) {
        error = "pattern " + std::to_string(pattern) + ": " + error;
        return false;
    }
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Alpha is copied along with the color, so transparency survives here, unlike on the
            // sheet.
            putPixel(image, x, y, &decoded.rgba[(std::size_t{y / scale} * decoded.width + x / scale) * kRgba]);
        }
    }
    return true;
}

}  // namespace zemdump
