// The run scan's compare: which of 16 pixels equal the transparent value, as one bit
// per pixel, with SSE2 where the host has it (every x86-64 processor does). Pixels of
// 1, 2 and 4 bytes; other hosts compare pixel by pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zem {

inline constexpr bool kVectorPixelMatch =
#if defined(__SSE2__)
    true;
#else
    false;
#endif

// Pixels one call of equalPixels16 compares.
inline constexpr std::uint32_t kMatchPixels = 16;
// Bytes of one vector: the shortest row cellHoldsValue takes.
inline constexpr std::uint32_t kMatchVectorBytes = 16;

#if defined(__SSE2__)
// Bit k set when pixel k of the 16 at `p` (16 * Bytes bytes) equals `value`, the
// transparent value repeated over the vector.
template <std::uint32_t Bytes>
std::uint32_t equalPixels16(const std::uint8_t* p, __m128i value) {
    static_assert(Bytes == 1 || Bytes == 2 || Bytes == 4);
    const auto load = [p](unsigned k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)); };
    if constexpr (Bytes == 1) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(0), value)));
    } else if constexpr (Bytes == 2) {
        const __m128i low = _mm_cmpeq_epi16(load(0), value);
        const __m128i high = _mm_cmpeq_epi16(load(1), value);
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    } else {
        const __m128i a = _mm_packs_epi32(_mm_cmpeq_epi32(load(0), value), _mm_cmpeq_epi32(load(1), value));
        const __m128i b = _mm_packs_epi32(_mm_cmpeq_epi32(load(2), value), _mm_cmpeq_epi32(load(3), value));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
    }
}

// Whether any pixel of a cell (`height` rows of `rowBytes` bytes, `rowStep` apart, each
// at least kMatchVectorBytes) equals `value`: the compares of a row are gathered in
// one vector and looked at once. A row's last 16 bytes overlap the group before them.
template <std::uint32_t Bytes>
bool cellHoldsValue(const std::uint8_t* cell, std::uint32_t rowBytes, std::uint32_t height, std::ptrdiff_t rowStep,
                    __m128i value) {
    static_assert(Bytes == 1 || Bytes == 2 || Bytes == 4);
    constexpr std::uint32_t kVector = 16;
    const auto equal = [&value](const std::uint8_t* p) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (Bytes == 1) {
            return _mm_cmpeq_epi8(bytes, value);
        } else if constexpr (Bytes == 2) {
            return _mm_cmpeq_epi16(bytes, value);
        } else {
            return _mm_cmpeq_epi32(bytes, value);
        }
    };
    __m128i any = _mm_setzero_si128();
    const std::uint8_t* row = cell;
    for (std::uint32_t y = 0; y < height; ++y) {
        if (y > 0) {
            row += rowStep;  // never past the cell's top row
        }
        std::uint32_t at = 0;
        for (; at + kVector <= rowBytes; at += kVector) {
            any = _mm_or_si128(any, equal(row + at));
        }
        if (at < rowBytes) {
            any = _mm_or_si128(any, equal(row + rowBytes - kVector));
        }
        if (_mm_movemask_epi8(any) != 0) {
            return true;
        }
    }
    return false;
}
#endif

}  // namespace zem
