// The run scan of one row: RunFinder marks the row's transparent pixels in a bit mask
// and finds where runs end; scanRowSegments turns a row into its segments (a run of
// transparent pixels, then the opaque run that a transparent pixel or the row's end
// closes), with the bytes they take in the archive.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "archive/archive_format.hpp"
#include "archive/pixel_match.hpp"

namespace zem {

template <std::uint32_t Bytes>
std::uint32_t pixelValue(const std::uint8_t* pixel) {
    if constexpr (Bytes == 1) {
        return pixel[0];
    } else if constexpr (Bytes == 2) {
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8;
    } else if constexpr (Bytes == 3) {
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
    } else {
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16 |
               std::uint32_t{pixel[3]} << 24;
    }
}

inline RunDescriptor makeDescriptor(std::uint32_t transparentBytes, std::uint32_t opaqueBytes) {
    return RunDescriptor{static_cast<std::uint16_t>(transparentBytes), static_cast<std::uint16_t>(opaqueBytes)};
}

// Finds the ends of transparent and opaque runs in a row of pixels of `Bytes` bytes.
// `load` marks the row's transparent pixels in a bit mask, one bit per pixel, 16
// pixels at a time with vector compares (pixels of 1, 2 and 4 bytes) or one by one;
// the searches then read the mask a 64-bit word at a time. Positions and results are
// byte offsets within the row.
template <std::uint32_t Bytes>
class RunFinder {
public:
    RunFinder(std::uint32_t rowBytes, std::uint32_t transparent)
        : rowBytes_(rowBytes), pixels_(rowBytes / Bytes), transparent_(transparent) {
        // A value wider than the pixel never matches a pixel.
        matchable_ = Bytes == 4 || std::uint64_t{transparent} < (std::uint64_t{1} << (8 * Bytes));
#if defined(__SSE2__)
        std::uint64_t pattern = transparent;
        for (std::uint32_t width = 8 * Bytes; width < 64; width *= 2) {
            pattern |= pattern << width;
        }
        vectorValue_ = _mm_set1_epi64x(static_cast<long long>(pattern));
#endif
    }

    // Marks the transparent pixels of `row`; true when there is one.
    bool load(const std::uint8_t* row) {
        std::uint64_t any = 0;
        for (std::uint32_t first = 0; first < pixels_; first += kWordBits) {
            const std::uint64_t bits = matchable_ ? wordBits(row, first, std::min(kWordBits, pixels_ - first)) : 0;
            mask_[first / kWordBits] = bits;
            any |= bits;
        }
        return any != 0;
    }

    // Whether any pixel of the cell with this row length is transparent.
    bool cellHoldsTransparent(const std::uint8_t* cellStart, std::uint32_t cellHeight, std::ptrdiff_t rowStep) {
#if defined(__SSE2__)
        if constexpr (Bytes != 3) {
            if (rowBytes_ >= kMatchVectorBytes) {
                return matchable_ && cellHoldsValue<Bytes>(cellStart, rowBytes_, cellHeight, rowStep, vectorValue_);
            }
        }
#endif
        const std::uint8_t* row = cellStart;
        for (std::uint32_t y = 0; y < cellHeight; ++y) {
            if (y > 0) {
                row += rowStep;  // never past the cell's top row
            }
            if (load(row)) {
                return true;
            }
        }
        return false;
    }

    // The mask of a row of at most 64 pixels, without keeping it. A row of 16 pixels or
    // more that is not a whole number of groups of 16 takes its last 16 pixels as one
    // more group, overlapping the one before: their bits land on themselves.
    std::uint64_t shortRowMask(const std::uint8_t* row) const {
        if (!matchable_) {
            return 0;
        }
#if defined(__SSE2__)
        if constexpr (Bytes != 3) {
            if (pixels_ >= kMatchPixels) {
                std::uint64_t bits = 0;
                std::uint32_t k = 0;
                for (; k + kMatchPixels <= pixels_; k += kMatchPixels) {
                    bits |= std::uint64_t{equalPixels16<Bytes>(row + k * Bytes, vectorValue_)} << k;
                }
                if (k < pixels_) {
                    const std::uint32_t last = pixels_ - kMatchPixels;
                    bits |= std::uint64_t{equalPixels16<Bytes>(row + last * Bytes, vectorValue_)} << last;
                }
                return bits;
            }
        }
#endif
        return wordBits(row, 0, pixels_);
    }

    // Pixels of a row, and the mask word that holds pixels 64 w .. 64 w + 63 of the
    // loaded row (bits past the row's end clear).
    std::uint32_t pixels() const {
        return pixels_;
    }
    std::uint64_t maskWord(std::uint32_t w) const {
        return mask_[w];
    }

    // First byte at or after `from` that starts an opaque pixel, or the row's end.
    std::uint32_t nextOpaque(std::uint32_t from) const {
        return next(from, false);
    }
    // First byte at or after `from` that starts a transparent pixel, or the row's end.
    std::uint32_t nextTransparent(std::uint32_t from) const {
        return next(from, true);
    }

private:
    static constexpr std::uint32_t kWordBits = 64;
    // A row's bytes fit 16 bits, so it has at most this many pixels.
    static constexpr std::uint32_t kMaskWords = (kMaxWordValue + kWordBits - 1) / kWordBits;

    // The mask bits of `count` (at most 64) pixels from pixel `first`: groups of 16
    // through the vector compare, the rest one by one.
    std::uint64_t wordBits(const std::uint8_t* row, std::uint32_t first, std::uint32_t count) const {
        std::uint64_t bits = 0;
        std::uint32_t k = 0;
#if defined(__SSE2__)
        if constexpr (Bytes != 3) {
            for (; k + kMatchPixels <= count; k += kMatchPixels) {
                bits |= std::uint64_t{equalPixels16<Bytes>(row + (first + k) * Bytes, vectorValue_)} << k;
            }
        }
#endif
        for (; k < count; ++k) {
            bits |= std::uint64_t{pixelValue<Bytes>(row + (first + k) * Bytes) == transparent_} << k;
        }
        return bits;
    }

    std::uint32_t next(std::uint32_t from, bool wantTransparent) const {
        std::uint32_t pixel = from / Bytes;
        if (pixel >= pixels_) {
            return rowBytes_;
        }
        const std::uint64_t flip = wantTransparent ? 0 : ~std::uint64_t{0};
        std::uint32_t w = pixel / kWordBits;
        std::uint64_t word = (mask_[w] ^ flip) & (~std::uint64_t{0} << (pixel % kWordBits));
        const std::uint32_t words = (pixels_ + kWordBits - 1) / kWordBits;
        while (word == 0) {
            if (++w == words) {
                return rowBytes_;
            }
            word = mask_[w] ^ flip;
        }
        pixel = w * kWordBits + static_cast<std::uint32_t>(std::countr_zero(word));
        return pixel >= pixels_ ? rowBytes_ : pixel * Bytes;
    }

    std::uint32_t rowBytes_;
    std::uint32_t pixels_;
    std::uint32_t transparent_;
    bool matchable_ = true;
#if defined(__SSE2__)
    __m128i vectorValue_;  // the transparent value repeated over a vector
#endif
    std::array<std::uint64_t, kMaskWords> mask_;  // filled by load
};

// What the scan of one row found.
struct RowSegments {
    std::uint32_t count = 0;   // segments of the row
    std::uint64_t stored = 0;  // bytes the segments take in the archive
};

// The segments of one row: each is a run of transparent pixels followed by the run of
// opaque pixels that a transparent pixel (or the row's end) closes. They are stored
// to `out` when it is not null.
//
// segmentsOfWord: the segments of a row of at most 64 pixels whose transparent pixels
// are the set bits of `transparent` (none past the row), found by bit arithmetic on
// the one mask word: the first and the last pixel of every opaque run are the set bits of two
// words, taken lowest first; a transparent run at the row's end (or a row without an
// opaque pixel) closes the row with a segment of its own.
template <std::uint32_t Bytes>
[[gnu::always_inline]] inline RowSegments segmentsOfWord(std::uint64_t transparent, std::uint32_t pixels,
                                                         RunDescriptor* out) {
    constexpr std::uint32_t kWordBits = 64;
    const std::uint64_t valid = pixels == kWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << pixels) - 1;
    const std::uint64_t opaque = ~transparent & valid;
    std::uint64_t firsts = opaque & ~(opaque << 1U);
    std::uint64_t lasts = opaque & ~(opaque >> 1U);
    RowSegments found;
    std::uint32_t at = 0;  // the pixel after the last opaque run
    while (firsts != 0) {
        const auto first = static_cast<std::uint32_t>(std::countr_zero(firsts));
        const auto end = static_cast<std::uint32_t>(std::countr_zero(lasts)) + 1;
        const std::uint32_t opaqueBytes = (end - first) * Bytes;
        if (out != nullptr) {
            out[found.count] = makeDescriptor((first - at) * Bytes, opaqueBytes);
        }
        ++found.count;
        found.stored += segmentSize(opaqueBytes);
        at = end;
        firsts &= firsts - 1;
        lasts &= lasts - 1;
    }
    if (at < pixels || found.count == 0) {
        if (out != nullptr) {
            out[found.count] = makeDescriptor((pixels - at) * Bytes, 0);
        }
        ++found.count;
        found.stored += segmentSize(0);
    }
    return found;
}

template <std::uint32_t Bytes>
[[gnu::always_inline]] inline RowSegments scanRowSegments(RunFinder<Bytes>& finder, const std::uint8_t* row,
                                                          std::uint32_t rowBytes, RunDescriptor* out) {
    finder.load(row);
    constexpr std::uint32_t kWordBits = 64;
    if (finder.pixels() <= kWordBits && finder.pixels() > 0) {
        return segmentsOfWord<Bytes>(finder.maskWord(0), finder.pixels(), out);
    }
    RowSegments found;
    std::uint32_t at = 0;
    for (;;) {
        const std::uint32_t opaqueStart = finder.nextOpaque(at);
        const std::uint32_t opaqueEnd = opaqueStart == rowBytes ? rowBytes : finder.nextTransparent(opaqueStart);
        const std::uint32_t transparentBytes = opaqueStart - at;
        const std::uint32_t opaqueBytes = opaqueEnd - opaqueStart;
        if (out != nullptr) {
            out[found.count] = makeDescriptor(transparentBytes, opaqueBytes);
        }
        ++found.count;
        found.stored += segmentSize(opaqueBytes);
        if (opaqueEnd == rowBytes) {
            return found;
        }
        at = opaqueEnd;
    }
}

}  // namespace zem
