// The row dither with AVX2 (32 pixels a step: pixels 0..15 in the low 128-bit lane,
// 16..31 in the high one). Built with -mavx2 on x86 hosts; elsewhere it converts
// nothing and the scalar form does the row.
#include "readers/dither_kernels.hpp"

#if defined(__AVX2__)
#include <immintrin.h>

#include "readers/dither_vector.hpp"

namespace zem::dither_kernels {
namespace {

constexpr unsigned kCubePieces = kCubeTableBytes / 16;

struct Avx2 {
    using Vec = __m256i;
    static constexpr std::size_t kPixels = 32;

    static __m128i load128(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static Vec loadBytes(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static Vec broadcast16(const std::uint8_t* p) { return _mm256_broadcastsi128_si256(load128(p)); }
    static Vec broadcast8(const std::uint8_t* p) {
        return _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    // Lane 0 takes pixels 0..15 (bytes 0..47), lane 1 pixels 16..31 (bytes 48..95).
    static void loadBlock(const std::uint8_t* p, Vec (&block)[3]) {
        for (unsigned k = 0; k < 3; ++k) {
            block[k] =
                _mm256_inserti128_si256(_mm256_castsi128_si256(load128(p + 16 * k)), load128(p + 48 + 16 * k), 1);
        }
    }
    static Vec zero() { return _mm256_setzero_si256(); }
    static Vec set1_8(std::uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static Vec set1_16(std::uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static Vec and_(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    static Vec or_(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    static Vec shuffle(Vec a, Vec m) { return _mm256_shuffle_epi8(a, m); }
    static Vec add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
    static Vec mulhi16(Vec a, Vec b) { return _mm256_mulhi_epu16(a, b); }
    static Vec mullo16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
    static Vec min16(Vec a, Vec b) { return _mm256_min_epi16(a, b); }
    static Vec srli16by3(Vec a) { return _mm256_srli_epi16(a, 3); }
    static Vec slli16by5(Vec a) { return _mm256_slli_epi16(a, 5); }
    static Vec slli16by10(Vec a) { return _mm256_slli_epi16(a, 10); }
    static Vec packus16(Vec a, Vec b) { return _mm256_packus_epi16(a, b); }
    static Vec unpacklo8(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
    static Vec unpackhi8(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
    static void storeBytes(std::uint8_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // lo holds pixels 0..7 and 16..23, hi 8..15 and 24..31.
    static void store16(std::uint8_t* p, Vec lo, Vec hi) {
        storeBytes(p, _mm256_permute2x128_si256(lo, hi, 0x20));
        storeBytes(p + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
    }

    // A tree of byte blends over the 14 table pieces: the shuffles read the low four
    // bits of the index, and index bits 4, 5, 6 and 7, each shifted up to a byte's
    // top bit, pick between neighbouring pieces, pairs, and quads.
    struct CubeTables {
        Vec piece[kCubePieces];
        explicit CubeTables(const std::uint8_t* table) {
            for (unsigned k = 0; k < kCubePieces; ++k) {
                piece[k] = broadcast16(table + 16 * k);
            }
        }
        Vec lookup(Vec index) const {
            const Vec low = _mm256_and_si256(index, _mm256_set1_epi8(0x7F));
            const Vec bit4 = opaqueVector(_mm256_slli_epi16(index, 3));
            const Vec bit5 = opaqueVector(_mm256_slli_epi16(index, 2));
            const Vec bit6 = opaqueVector(_mm256_slli_epi16(index, 1));
            Vec pairs[kCubePieces / 2];
            for (unsigned k = 0; k < kCubePieces / 2; ++k) {
                pairs[k] = _mm256_blendv_epi8(_mm256_shuffle_epi8(piece[2 * k], low),
                                              _mm256_shuffle_epi8(piece[2 * k + 1], low), bit4);
            }
            const Vec quad0 = _mm256_blendv_epi8(pairs[0], pairs[1], bit5);
            const Vec quad1 = _mm256_blendv_epi8(pairs[2], pairs[3], bit5);
            const Vec quad2 = _mm256_blendv_epi8(pairs[4], pairs[5], bit5);
            const Vec quad3 = pairs[6];  // indices 192..215 have bit 5 clear
            const Vec half0 = _mm256_blendv_epi8(quad0, quad1, bit6);
            const Vec half1 = _mm256_blendv_epi8(quad2, quad3, bit6);
            return _mm256_blendv_epi8(half0, half1, index);
        }
    };
};

}  // namespace

std::size_t halftoneRowAvx2(const RowJob& job, const std::uint8_t* cubeTable) {
    return halftoneRow<Avx2>(job, cubeTable);
}

std::size_t sixteenRowAvx2(const RowJob& job) {
    return sixteenRow<Avx2>(job);
}

std::size_t widenRowAvx2(const std::uint8_t* bgr, std::size_t count, std::uint8_t* out) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                            -1, 6, 7, 8, -1, 9, 10, 11, -1);
    std::size_t x = 0;
    // Eight pixels a step: four from each of two 16-byte loads, the second of which
    // must end within the row.
    for (; 3 * x + 12 + 16 <= 3 * count; x += 8) {
        const __m256i pixels = _mm256_inserti128_si256(_mm256_castsi128_si256(Avx2::load128(bgr + 3 * x)),
                                                       Avx2::load128(bgr + 3 * x + 12), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_shuffle_epi8(pixels, spread));
    }
    return x;
}

}  // namespace zem::dither_kernels

#else

namespace zem::dither_kernels {

std::size_t halftoneRowAvx2(const RowJob&, const std::uint8_t*) {
    return 0;
}

std::size_t sixteenRowAvx2(const RowJob&) {
    return 0;
}

std::size_t widenRowAvx2(const std::uint8_t*, std::size_t, std::uint8_t*) {
    return 0;
}

}  // namespace zem::dither_kernels

#endif
