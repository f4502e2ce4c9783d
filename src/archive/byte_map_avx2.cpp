// The remap's kernels with AVX2, 32 pixel bytes a step. Built with -mavx2 on x86
// hosts; elsewhere they do nothing and the scalar loops do the rows.
#include "archive/byte_map_kernels.hpp"

#if defined(__AVX2__)
#include <immintrin.h>

namespace zem::byte_map_kernels {
namespace {

constexpr std::size_t kVector = 32;
constexpr unsigned kMapPieces = 16;

__m256i broadcast16(const std::uint8_t* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The value set as two halves of the 32-byte bit set, one per 128-bit lane copy.
struct SeenSet {
    __m256i low;   // bytes 0..15 of `seen`: values 0..127
    __m256i high;  // bytes 16..31: values 128..255

    explicit SeenSet(const std::uint8_t* seen) : low(broadcast16(seen)), high(broadcast16(seen + 16)) {}

    // Lanes whose value is not yet in the set, as a byte mask.
    std::uint32_t unseen(__m256i values) const {
        const __m256i bitOfValue = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                                    8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        // Byte v >> 3 of the set: its low four bits pick within a half, bit 7 of v the half.
        const __m256i byteIndex = _mm256_and_si256(_mm256_srli_epi16(values, 3), _mm256_set1_epi8(0x1F));
        const __m256i setByte =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(low, byteIndex), _mm256_shuffle_epi8(high, byteIndex), values);
        const __m256i bit = _mm256_shuffle_epi8(bitOfValue, _mm256_and_si256(values, _mm256_set1_epi8(7)));
        const __m256i missing = _mm256_cmpeq_epi8(_mm256_and_si256(setByte, bit), _mm256_setzero_si256());
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(missing));
    }
};

// Lookup in the first `Pieces` 16-byte pieces of the map (values below 16 * Pieces):
// one shuffle per piece on the low four bits, then blends on value bits 4, 5, 6 and 7
// as far as the pieces reach, each bit shifted up to a byte's top bit.
template <unsigned Pieces>
struct MapTable {
    static_assert(Pieces == 1 || Pieces == 2 || Pieces == 4 || Pieces == 8 || Pieces == kMapPieces);
    __m256i piece[Pieces];

    explicit MapTable(const std::uint8_t* map) {
        for (unsigned k = 0; k < Pieces; ++k) {
            piece[k] = broadcast16(map + 16 * k);
        }
    }

    __m256i lookup(__m256i values) const {
        const __m256i low = _mm256_and_si256(values, _mm256_set1_epi8(0x0F));
        __m256i level[Pieces];
        for (unsigned k = 0; k < Pieces; ++k) {
            level[k] = _mm256_shuffle_epi8(piece[k], low);
        }
        // Bit 4 + b of the value, moved to bit 7 of its byte, picks between pairs.
        unsigned count = Pieces;
        for (int shift = 3; count > 1; --shift, count /= 2) {
            const __m256i select = shift > 0 ? _mm256_slli_epi16(values, shift) : values;
            for (unsigned k = 0; k < count / 2; ++k) {
                level[k] = _mm256_blendv_epi8(level[2 * k], level[2 * k + 1], select);
            }
        }
        return level[0];
    }
};

__m256i load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

}  // namespace

std::size_t markSeenAvx2(const std::uint8_t* row, std::size_t count, std::uint8_t* seen) {
    SeenSet set(seen);
    std::size_t x = 0;
    for (; x + kVector <= count; x += kVector) {
        if (set.unseen(load(row + x)) == 0) {
            continue;
        }
        for (std::size_t k = 0; k < kVector; ++k) {
            const unsigned value = row[x + k];
            seen[value >> 3U] = static_cast<std::uint8_t>(seen[value >> 3U] | (1U << (value & 7U)));
        }
        set = SeenSet(seen);
    }
    return x;
}

namespace {

template <unsigned Pieces>
std::size_t mapRowWith(std::uint8_t* row, std::size_t count, const std::uint8_t* map) {
    const MapTable<Pieces> table(map);
    std::size_t x = 0;
    for (; x + kVector <= count; x += kVector) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), table.lookup(load(row + x)));
    }
    return x;
}

}  // namespace

std::size_t mapRowAvx2(std::uint8_t* row, std::size_t count, const std::uint8_t* map, std::uint8_t highest) {
    // Only the pieces that hold values up to the highest one in the row are looked at.
    if (highest < 16) {
        return mapRowWith<1>(row, count, map);
    }
    if (highest < 32) {
        return mapRowWith<2>(row, count, map);
    }
    if (highest < 64) {
        return mapRowWith<4>(row, count, map);
    }
    if (highest < 128) {
        return mapRowWith<8>(row, count, map);
    }
    return mapRowWith<kMapPieces>(row, count, map);
}

}  // namespace zem::byte_map_kernels

#else

namespace zem::byte_map_kernels {

std::size_t markSeenAvx2(const std::uint8_t*, std::size_t, std::uint8_t*) {
    return 0;
}

std::size_t mapRowAvx2(std::uint8_t*, std::size_t, const std::uint8_t*, std::uint8_t) {
    return 0;
}

}  // namespace zem::byte_map_kernels

#endif
