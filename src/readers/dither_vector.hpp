// The row dither written once over a vector type, for the kernel files only
// (dither_ssse3.cpp, dither_avx2.cpp), each of which supplies its vector operations as
// a struct V and is compiled for its own instruction set. Everything here has internal
// linkage, so no code built for one set is shared with another.
//
// A block is V::kPixels pixels; each 128-bit lane of a vector holds 16 of them. The
// blue, green and red bytes of a lane's pixels are gathered into 16-bit lanes (pixels
// 0..7 in `lo`, 8..15 in `hi`), offset by the pixel's phase, and reduced:
//   halftone: level = (v + 50 - threshold) * 1286 >> 16, which is (v + 50 - threshold)
//             div 51 over the whole range 0..305; the cube index 36 b + 6 g + r is
//             packed to bytes and looked up in the 216-entry cube table by shuffles;
//   16 bits:  five = min((v + 7 - halved threshold) >> 3, 31), placed at bits 10, 5, 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "readers/dither_kernels.hpp"

namespace zem::dither_kernels {
namespace {

constexpr unsigned kLaneBytes = 16;
constexpr std::uint8_t kZeroLane = 0x80;  // a shuffle index that gives 0
constexpr std::uint16_t kLevelMultiplier = 1286;
constexpr std::uint16_t kBlueWeight = 36;
constexpr std::uint16_t kGreenWeight = 6;
constexpr std::uint16_t kLargestFive = 31;
constexpr std::uint8_t kPhaseMask = 7;

// The vector as the compiler must take it: a value it cannot see through. Keeps a
// weight a real multiply instead of shifts and adds, and a blend's mask a shift
// instead of a shift and a compare; costs no instruction.
template <class Vec>
Vec opaqueVector(Vec v) {
    asm("" : "+x"(v));
    return v;
}

struct LaneBytes {
    std::uint8_t bytes[kLaneBytes];
};

// The shuffle that moves channel `channel` (0 blue, 1 green, 2 red) of the eight
// pixels of half `half` of a lane from source vector `source` (0..2 of the lane's 48
// bytes) into 16-bit lanes; bytes that come from the other source vector are zero.
constexpr LaneBytes gatherMask(unsigned channel, unsigned half, unsigned source) {
    LaneBytes mask{};
    for (unsigned p = 0; p < 8; ++p) {
        const unsigned at = 3 * (8 * half + p) + channel;
        mask.bytes[2 * p] = at / kLaneBytes == source ? static_cast<std::uint8_t>(at % kLaneBytes) : kZeroLane;
        mask.bytes[2 * p + 1] = kZeroLane;
    }
    return mask;
}

// The 12 gather shuffles: [channel][half][0 or 1], half 0 reading sources 0 and 1,
// half 1 reading sources 1 and 2.
struct GatherMasks {
    LaneBytes masks[3][2][2];
};

constexpr GatherMasks buildGatherMasks() {
    GatherMasks all{};
    for (unsigned channel = 0; channel < 3; ++channel) {
        for (unsigned half = 0; half < 2; ++half) {
            for (unsigned k = 0; k < 2; ++k) {
                all.masks[channel][half][k] = gatherMask(channel, half, half + k);
            }
        }
    }
    return all;
}

constexpr GatherMasks kGatherMasks = buildGatherMasks();

// The gather shuffles loaded into vectors.
template <class V>
struct Gather {
    typename V::Vec mask[3][2][2];

    Gather() {
        for (unsigned c = 0; c < 3; ++c) {
            for (unsigned h = 0; h < 2; ++h) {
                for (unsigned k = 0; k < 2; ++k) {
                    mask[c][h][k] = V::broadcast16(kGatherMasks.masks[c][h][k].bytes);
                }
            }
        }
    }

    // Channel `c` of the block's pixels as 16-bit values plus the phase offsets.
    void channel(const typename V::Vec (&block)[3], unsigned c, typename V::Vec uLo, typename V::Vec uHi,
                 typename V::Vec& lo, typename V::Vec& hi) const {
        lo = V::or_(V::shuffle(block[0], mask[c][0][0]), V::shuffle(block[1], mask[c][0][1]));
        hi = V::or_(V::shuffle(block[1], mask[c][1][0]), V::shuffle(block[2], mask[c][1][1]));
        lo = V::add16(lo, uLo);
        hi = V::add16(hi, uHi);
    }
};

// The per-pixel offsets of a block as 16-bit values: from the phase bytes when the
// row has them, else the fixed pattern of phases 0..7.
template <class V>
struct Offsets {
    typename V::Vec table;  // the eight offsets in the low bytes of each lane
    typename V::Vec fixed;  // offsets of phases 0..7 as 16-bit values
    const std::uint8_t* phases;

    explicit Offsets(const RowJob& job)
        : table(V::broadcast8(job.offsets)), fixed(V::unpacklo8(table, V::zero())), phases(job.columnPhases) {}

    void at(std::size_t x, typename V::Vec& lo, typename V::Vec& hi) const {
        if (phases == nullptr) {
            lo = fixed;
            hi = fixed;
            return;
        }
        const typename V::Vec phase = V::and_(V::loadBytes(phases + x), V::set1_8(kPhaseMask));
        const typename V::Vec offset = V::shuffle(table, phase);
        lo = V::unpacklo8(offset, V::zero());
        hi = V::unpackhi8(offset, V::zero());
    }
};

// The constants of the cube index, made once per row.
template <class V>
struct CubeWeights {
    typename V::Vec multiplier = V::set1_16(kLevelMultiplier);
    typename V::Vec blue = opaqueVector(V::set1_16(kBlueWeight));
    typename V::Vec green = opaqueVector(V::set1_16(kGreenWeight));
};

template <class V>
typename V::Vec cubeIndex(const Gather<V>& gather, const CubeWeights<V>& weights, const typename V::Vec (&block)[3],
                          typename V::Vec uLo, typename V::Vec uHi) {
    using Vec = typename V::Vec;
    const Vec multiplier = weights.multiplier;
    Vec level[3][2];
    for (unsigned c = 0; c < 3; ++c) {
        Vec lo;
        Vec hi;
        gather.channel(block, c, uLo, uHi, lo, hi);
        level[c][0] = V::mulhi16(lo, multiplier);
        level[c][1] = V::mulhi16(hi, multiplier);
    }
    Vec index[2];
    for (unsigned h = 0; h < 2; ++h) {
        const Vec blue = V::mullo16(level[0][h], weights.blue);
        const Vec green = V::mullo16(level[1][h], weights.green);
        index[h] = V::add16(V::add16(blue, green), level[2][h]);
    }
    return V::packus16(index[0], index[1]);
}

template <class V>
std::size_t halftoneRow(const RowJob& job, const std::uint8_t* cubeTable) {
    using Vec = typename V::Vec;
    const typename V::CubeTables tables(cubeTable);
    const Gather<V> gather;
    const Offsets<V> offsets(job);
    const CubeWeights<V> weights;
    std::size_t x = 0;
    for (; x + V::kPixels <= job.count; x += V::kPixels) {
        Vec block[3];
        V::loadBlock(job.bgr + 3 * x, block);
        Vec uLo;
        Vec uHi;
        offsets.at(x, uLo, uHi);
        V::storeBytes(job.out + x, tables.lookup(cubeIndex(gather, weights, block, uLo, uHi)));
    }
    return x;
}

template <class V>
std::size_t sixteenRow(const RowJob& job) {
    using Vec = typename V::Vec;
    const Gather<V> gather;
    const Offsets<V> offsets(job);
    const Vec largest = V::set1_16(kLargestFive);
    std::size_t x = 0;
    for (; x + V::kPixels <= job.count; x += V::kPixels) {
        Vec block[3];
        V::loadBlock(job.bgr + 3 * x, block);
        Vec uLo;
        Vec uHi;
        offsets.at(x, uLo, uHi);
        Vec five[3][2];
        for (unsigned c = 0; c < 3; ++c) {
            Vec lo;
            Vec hi;
            gather.channel(block, c, uLo, uHi, lo, hi);
            five[c][0] = V::min16(V::srli16by3(lo), largest);
            five[c][1] = V::min16(V::srli16by3(hi), largest);
        }
        Vec pixel[2];
        for (unsigned h = 0; h < 2; ++h) {
            pixel[h] = V::or_(V::or_(V::slli16by10(five[2][h]), V::slli16by5(five[1][h])), five[0][h]);
        }
        V::store16(job.out + 2 * x, pixel[0], pixel[1]);
    }
    return x;
}

}  // namespace
}  // namespace zem::dither_kernels
