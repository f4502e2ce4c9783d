#include "readers/converting_fill.hpp"

#include <cassert>
#include <cstring>
#include <limits>

#include "palette/fixed_colors.hpp"
#include "platform/little_endian.hpp"
#include "readers/dither.hpp"
#include "readers/indexed_fill.hpp"

namespace zem {

namespace {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool transparent = false;
};

// The dither phases of every output column and row, anchored to the cell grid.
struct DitherPhases {
    std::vector<std::uint8_t> column;  // (x mod horizontal period) mod 8, per output column
    std::uint64_t verticalPeriod = 0;
    bool countsBy8 = false;  // every column phase is x mod 8
    bool countsBy4 = false;  // every column phase is x mod 4 once reduced to 0..3

    unsigned rowPhase(std::uint64_t y) const {
        return verticalPeriod == 0 ? 0U : static_cast<unsigned>((y % verticalPeriod) & 7U);
    }
};

// The dither period along one side: the cell with its gap when the cell size is set,
// else the cell alone (the image size divided by the division count).
std::uint64_t ditherPeriod(std::uint32_t cellSize, std::uint32_t gap, std::uint32_t divisions,
                           std::uint64_t zoomedSize) {
    // The layout keeps the zoomed size within signed 32 bits.
    assert(zoomedSize <= std::numeric_limits<std::uint32_t>::max());
    const std::uint64_t cell = cellExtent(cellSize, divisions, static_cast<std::uint32_t>(zoomedSize));
    return cellSize != 0 ? cell + gap : cell;
}

DitherPhases computePhases(const CellGeometry& geometry, const FillLayout& layout) {
    DitherPhases phases;
    const std::uint64_t horizontal =
        ditherPeriod(geometry.cellWidth, geometry.gapX, geometry.divisionsX, layout.zoomedWidth);
    phases.verticalPeriod = ditherPeriod(geometry.cellHeight, geometry.gapY, geometry.divisionsY, layout.zoomedHeight);
    phases.column.assign(layout.zoomedWidth, 0);
    if (horizontal != 0) {
        std::uint64_t inPeriod = 0;
        for (std::uint8_t& phase : phases.column) {
            phase = static_cast<std::uint8_t>(inPeriod & 7U);
            if (++inPeriod == horizontal) {
                inPeriod = 0;
            }
        }
    }
    phases.countsBy8 = true;
    phases.countsBy4 = true;
    for (std::size_t x = 0; x < phases.column.size(); ++x) {
        phases.countsBy8 = phases.countsBy8 && phases.column[x] == (x & 7U);
        phases.countsBy4 = phases.countsBy4 && (phases.column[x] & 3U) == (x & 3U);
    }
    return phases;
}

// The key as the converting loops test it.
struct KeyTest {
    bool byColor = false;
    Color color;
    std::int32_t index = kNoTransparentIndex;

    bool matchesColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        return byColor && red == color.red && green == color.green && blue == color.blue;
    }
};

// One output row of an indexed source at 24 or 32 bits: each pixel's color as it
// is, `zoom` times. Returns whether a transparent color was among them.
bool convertDirectRow(const std::uint8_t* index, const std::array<Color, kPaletteEntries>& entries,
                      const FillLayout& layout, std::uint8_t* out) {
    const std::uint32_t zoom = layout.zoom;
    const bool withPad = layout.depth == 32;
    bool matched = false;
    for (std::uint64_t j = 0; j < layout.fileWidth; ++j) {
        const Color c = entries[index[j]];
        matched = matched || c.transparent;
        for (std::uint32_t z = 0; z < zoom; ++z) {
            *out++ = c.blue;
            *out++ = c.green;
            *out++ = c.red;
            if (withPad) {
                *out++ = 0;
            }
        }
    }
    return matched;
}

// Repeats each of the `width` blue-green-red pixels of `row` `zoom` times.
void widenRow(const std::uint8_t* row, std::uint64_t width, std::uint32_t zoom, std::uint8_t* out) {
    for (std::uint64_t j = 0; j < width; ++j, row += 3) {
        for (std::uint32_t z = 0; z < zoom; ++z, out += 3) {
            std::memcpy(out, row, 3);
        }
    }
}

// One output row from a row of blue-green-red pixels as wide as the zoomed image:
// whole rows go through the row dither (or are copied as they are at 24 bits), then
// the pixels of the key's color, if any, are marked. Returns whether one was found.
bool convertTrueColorRow(const std::uint8_t* row, const FillLayout& layout, const DitherPhases& phases,
                         unsigned rowPhase, const KeyTest& test, std::uint8_t* out) {
    const std::size_t width = static_cast<std::size_t>(layout.zoomedWidth);
    switch (layout.depth) {
        case 8:
            ditherRowToHalftone(row, width, phases.countsBy8 ? nullptr : phases.column.data(), rowPhase, out);
            break;
        case 16:
            ditherRowTo16(row, width, phases.countsBy4 ? nullptr : phases.column.data(), rowPhase, out);
            break;
        case 24:
            std::memcpy(out, row, 3 * width);
            break;
        default:
            widenRowTo32(row, width, out);
            break;
    }
    if (!test.byColor) {
        return false;
    }
    bool matched = false;
    const auto packed = static_cast<std::uint16_t>(((test.color.red >> 3U) << 10U) | ((test.color.green >> 3U) << 5U) |
                                                   (test.color.blue >> 3U));
    for (std::size_t j = 0; j < width; ++j) {
        const std::uint8_t* p = row + 3 * j;
        if (!test.matchesColor(p[2], p[1], p[0])) {
            continue;
        }
        matched = true;
        if (layout.depth == 8) {
            out[j] = kHalftoneTransparentIndex;
        } else if (layout.depth == 16) {
            storeLe16(out + 2 * j, packed);
        }
    }
    return matched;
}

// A key given by color leaves its pixel value in the key's index at 16, 24 and 32
// bits when some pixel had the color, and -1 otherwise (always -1 at 8 bits).
void writeBackKey(TransparentKey& key, std::uint32_t depth, bool matched) {
    if (!key.byColor) {
        return;
    }
    key.index = kNoTransparentIndex;
    if (matched && depth == 16) {
        key.index = ((key.red() >> 3) << 10) | ((key.green() >> 3) << 5) | (key.blue() >> 3);
    } else if (matched && depth > 16) {
        key.index = (key.red() << 16) | (key.green() << 8) | key.blue();
    }
}

// An indexed file's pixel depends only on its index and its two phases, so its
// output values are looked up in a table of all 64 (8 bits) or 16 (16 bits) phase
// cells times 256 indices, built once per image. Transparent indices hold the marker
// (8 bits) or their undithered color (16 bits).
template <typename Pixel>
void convertIndexedRows(const FillLayout& layout, const DitherPhases& phases, const std::vector<Pixel>& table,
                        unsigned phaseMask, std::uint8_t* pixels, const std::uint8_t* index, std::uint64_t blockRow) {
    const std::uint32_t zoom = layout.zoom;
    const unsigned phases1D = phaseMask + 1;
    for (std::uint32_t copy = 0; copy < zoom; ++copy) {
        const std::uint64_t outRow = blockRow * zoom + copy;
        const unsigned rowPhase = phases.rowPhase(layout.zoomedHeight - 1 - outRow) & phaseMask;
        const Pixel* rowTable = table.data() + std::size_t{rowPhase} * phases1D * kPaletteEntries;
        const std::uint8_t* columnPhase = phases.column.data();
        std::uint8_t* out = pixels + outRow * layout.outputStride;
        for (std::uint64_t j = 0; j < layout.fileWidth; ++j) {
            const unsigned value = index[j];
            for (std::uint32_t z = 0; z < zoom; ++z) {
                const Pixel pixel = rowTable[((*columnPhase++ & phaseMask) << 8U) | value];
                if constexpr (sizeof(Pixel) == 1) {
                    *out++ = pixel;
                } else {
                    storeLe16(out, pixel);
                    out += 2;
                }
            }
        }
    }
}

Status readIndexedConverting(const FillLayout& layout, const DitherPhases& phases,
                             const std::array<Color, kPaletteEntries>& entries, TransparentKey& key,
                             std::uint8_t* pixels, RowReader& reader, std::vector<std::uint8_t>& indices) {
    std::array<bool, kPaletteEntries> seen{};
    Status read;
    if (layout.depth == 8) {
        std::vector<std::uint8_t> table(8 * 8 * kPaletteEntries);
        for (unsigned cell = 0; cell < 64; ++cell) {
            const std::uint8_t threshold = threshold8x8[cell / 8][cell % 8];
            for (std::size_t i = 0; i < kPaletteEntries; ++i) {
                const Color& c = entries[i];
                table[cell * kPaletteEntries + i] =
                    c.transparent ? kHalftoneTransparentIndex : halftoneAtThreshold(c.red, c.green, c.blue, threshold);
            }
        }
        read = reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
            unpackIndices(row, layout.sourceBits, layout.fileWidth, indices.data());
            convertIndexedRows(layout, phases, table, 7U, pixels, indices.data(), blockRow);
        });
    } else {
        std::vector<std::uint16_t> table(4 * 4 * kPaletteEntries);
        for (unsigned cell = 0; cell < 16; ++cell) {
            const unsigned threshold = threshold4x4[cell / 4][cell % 4] >> 1U;
            for (std::size_t i = 0; i < kPaletteEntries; ++i) {
                const Color& c = entries[i];
                table[cell * kPaletteEntries + i] =
                    c.transparent
                        ? static_cast<std::uint16_t>(((c.red >> 3U) << 10U) | ((c.green >> 3U) << 5U) | (c.blue >> 3U))
                        : sixteenAtThreshold(c.red, c.green, c.blue, threshold);
            }
        }
        read = reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
            unpackIndices(row, layout.sourceBits, layout.fileWidth, indices.data());
            if (key.byColor) {
                for (std::uint64_t j = 0; j < layout.fileWidth; ++j) {
                    seen[indices[j]] = true;
                }
            }
            convertIndexedRows(layout, phases, table, 3U, pixels, indices.data(), blockRow);
        });
    }
    if (!read) {
        return read;
    }
    bool matched = false;
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
        matched = matched || (seen[i] && entries[i].transparent);
    }
    writeBackKey(key, layout.depth, matched);
    return Status::success();
}

// Drops the fourth byte of each of the `width` pixels of a 32-bit row.
void narrowRow(const std::uint8_t* row, std::uint64_t width, std::uint8_t* out) {
    for (std::uint64_t j = 0; j < width; ++j, row += 4, out += 3) {
        std::memcpy(out, row, 3);
    }
}

// The colors of an indexed file's 256 possible indices, with their transparency: the
// key's color, and at 8 bits the key's index as well.
std::array<Color, kPaletteEntries> indexedColors(const FillLayout& layout, const KeyTest& test,
                                                 const std::array<std::uint8_t, kPaletteBytes>& sourcePalette) {
    const bool keyByIndex = layout.depth == 8;
    std::array<Color, kPaletteEntries> entries{};
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
        const std::uint8_t* e = sourcePalette.data() + i * kPaletteEntryBytes;
        Color& c = entries[i];
        c = Color{e[2], e[1], e[0], false};
        c.transparent =
            test.matchesColor(c.red, c.green, c.blue) || (keyByIndex && static_cast<std::int32_t>(i) == test.index);
    }
    return entries;
}

// True-color rows (24 or 32 bits). At a zoom above 1 each source row is first
// widened to the zoomed width, so that every output row is one whole-row conversion.
Status fillTrueColor(const FillLayout& layout, const DitherPhases& phases, const KeyTest& test, TransparentKey& key,
                     std::uint8_t* pixels, RowReader& reader) {
    const bool narrowed = layout.sourceBits == 32;
    std::vector<std::uint8_t> packed(narrowed ? 3 * layout.fileWidth : 0);
    std::vector<std::uint8_t> widened(layout.zoom > 1 ? 3 * layout.zoomedWidth : 0);
    bool matched = false;
    Status read = reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
        const std::uint8_t* source = row;
        if (narrowed) {
            narrowRow(row, layout.fileWidth, packed.data());
            source = packed.data();
        }
        if (layout.zoom > 1) {
            widenRow(source, layout.fileWidth, layout.zoom, widened.data());
            source = widened.data();
        }
        for (std::uint32_t copy = 0; copy < layout.zoom; ++copy) {
            const std::uint64_t outRow = blockRow * layout.zoom + copy;
            const unsigned rowPhase = phases.rowPhase(layout.zoomedHeight - 1 - outRow);
            matched |=
                convertTrueColorRow(source, layout, phases, rowPhase, test, pixels + outRow * layout.outputStride);
        }
    });
    if (read) {
        writeBackKey(key, layout.depth, matched);
    }
    return read;
}

// Indexed rows written as direct color (24 or 32 bits).
Status fillIndexedDirectColor(const FillLayout& layout, const std::array<Color, kPaletteEntries>& entries,
                              TransparentKey& key, std::uint8_t* pixels, RowReader& reader,
                              std::vector<std::uint8_t>& indices) {
    bool matched = false;
    Status read = reader.forEachRow([&](const std::uint8_t* row, std::uint64_t blockRow) {
        unpackIndices(row, layout.sourceBits, layout.fileWidth, indices.data());
        for (std::uint32_t copy = 0; copy < layout.zoom; ++copy) {
            const std::uint64_t outRow = blockRow * layout.zoom + copy;
            matched |= convertDirectRow(indices.data(), entries, layout, pixels + outRow * layout.outputStride);
        }
    });
    if (read) {
        writeBackKey(key, layout.depth, matched);
    }
    return read;
}

}  // namespace

Status fillConverting(const FillLayout& layout, const CellGeometry& geometry, TransparentKey& key,
                      const std::array<std::uint8_t, kPaletteBytes>& sourcePalette, std::uint8_t* pixels,
                      RowReader& reader, std::vector<std::uint8_t>& indices) {
    KeyTest test;
    test.byColor = key.byColor;
    test.color = Color{key.red(), key.green(), key.blue(), false};
    test.index = key.index;
    const DitherPhases phases = computePhases(geometry, layout);
    if (!layout.indexedSource) {
        return fillTrueColor(layout, phases, test, key, pixels, reader);
    }
    const std::array<Color, kPaletteEntries> entries = indexedColors(layout, test, sourcePalette);
    if (layout.depth <= 16) {
        return readIndexedConverting(layout, phases, entries, key, pixels, reader, indices);
    }
    return fillIndexedDirectColor(layout, entries, key, pixels, reader, indices);
}

}  // namespace zem
