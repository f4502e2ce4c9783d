// The row dither with SSSE3 (16 pixels a step). Built with -mssse3 on x86 hosts;
// elsewhere it converts nothing and the scalar form does the row.
#include "readers/dither_kernels.hpp"

#if defined(__SSSE3__)
#include <tmmintrin.h>

#include "readers/dither_vector.hpp"

namespace zem::dither_kernels {
namespace {

constexpr unsigned kCubePieces = kCubeTableBytes / 16;

struct Ssse3 {
    using Vec = __m128i;
    static constexpr std::size_t kPixels = 16;

    static Vec loadBytes(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static Vec broadcast16(const std::uint8_t* p) { return loadBytes(p); }
    static Vec broadcast8(const std::uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
    static void loadBlock(const std::uint8_t* p, Vec (&block)[3]) {
        block[0] = loadBytes(p);
        block[1] = loadBytes(p + 16);
        block[2] = loadBytes(p + 32);
    }
    static Vec zero() { return _mm_setzero_si128(); }
    static Vec set1_8(std::uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static Vec set1_16(std::uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static Vec and_(Vec a, Vec b) { return _mm_and_si128(a, b); }
    static Vec or_(Vec a, Vec b) { return _mm_or_si128(a, b); }
    static Vec shuffle(Vec a, Vec m) { return _mm_shuffle_epi8(a, m); }
    static Vec add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
    static Vec mulhi16(Vec a, Vec b) { return _mm_mulhi_epu16(a, b); }
    static Vec mullo16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
    static Vec min16(Vec a, Vec b) { return _mm_min_epi16(a, b); }
    static Vec srli16by3(Vec a) { return _mm_srli_epi16(a, 3); }
    static Vec slli16by5(Vec a) { return _mm_slli_epi16(a, 5); }
    static Vec slli16by10(Vec a) { return _mm_slli_epi16(a, 10); }
    static Vec packus16(Vec a, Vec b) { return _mm_packus_epi16(a, b); }
    static Vec unpacklo8(Vec a, Vec b) { return _mm_unpacklo_epi8(a, b); }
    static Vec unpackhi8(Vec a, Vec b) { return _mm_unpackhi_epi8(a, b); }
    static void storeBytes(std::uint8_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void store16(std::uint8_t* p, Vec lo, Vec hi) {
        storeBytes(p, lo);
        storeBytes(p + 16, hi);
    }

    // Table piece k answers the indices 16k..16k+15: the index less 16k, raised by
    // 0x70 with saturation, keeps its low four bits and a clear top bit exactly there,
    // and every other lane's shuffle gives 0.
    struct CubeTables {
        Vec piece[kCubePieces];
        explicit CubeTables(const std::uint8_t* table) {
            for (unsigned k = 0; k < kCubePieces; ++k) {
                piece[k] = loadBytes(table + 16 * k);
            }
        }
        Vec lookup(Vec index) const {
            const Vec raise = _mm_set1_epi8(0x70);
            const Vec step = _mm_set1_epi8(16);
            Vec result = _mm_setzero_si128();
            for (unsigned k = 0; k < kCubePieces; ++k) {
                result = _mm_or_si128(result, _mm_shuffle_epi8(piece[k], _mm_adds_epu8(index, raise)));
                index = _mm_sub_epi8(index, step);
            }
            return result;
        }
    };
};

}  // namespace

std::size_t halftoneRowSsse3(const RowJob& job, const std::uint8_t* cubeTable) {
    return halftoneRow<Ssse3>(job, cubeTable);
}

std::size_t sixteenRowSsse3(const RowJob& job) {
    return sixteenRow<Ssse3>(job);
}

std::size_t widenRowSsse3(const std::uint8_t* bgr, std::size_t count, std::uint8_t* out) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    std::size_t x = 0;
    // Four pixels a step from a 16-byte load, which must end within the row.
    for (; 3 * x + 16 <= 3 * count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_shuffle_epi8(pixels, spread));
    }
    return x;
}

}  // namespace zem::dither_kernels

#else

namespace zem::dither_kernels {

std::size_t halftoneRowSsse3(const RowJob&, const std::uint8_t*) {
    return 0;
}

std::size_t sixteenRowSsse3(const RowJob&) {
    return 0;
}

std::size_t widenRowSsse3(const std::uint8_t*, std::size_t, std::uint8_t*) {
    return 0;
}

}  // namespace zem::dither_kernels

#endif
