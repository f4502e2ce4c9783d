// The vector kernels of the row dither against the scalar reference: every channel
// value at every column and row phase, every cube cell, given phase bytes, and every
// row length around the vector widths, on each kernel this processor runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "readers/dither.hpp"
#include "support/noise.hpp"

namespace zem {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A row of blue, green, red bytes.
struct Row {
    Bytes bgr;
    std::size_t pixels() const { return bgr.size() / 3; }
    void add(unsigned red, unsigned green, unsigned blue) {
        bgr.push_back(static_cast<std::uint8_t>(blue));
        bgr.push_back(static_cast<std::uint8_t>(green));
        bgr.push_back(static_cast<std::uint8_t>(red));
    }
};

// Pixel 8 v + p sits at column phase p and holds v in blue, v + 85 in green and
// v + 170 in red (mod 256): every channel takes every value at every phase.
Row everyValueAtEveryPhase() {
    Row row;
    for (unsigned v = 0; v < 256; ++v) {
        for (unsigned phase = 0; phase < 8; ++phase) {
            row.add((v + 170) & 255U, (v + 85) & 255U, v);
        }
    }
    return row;
}

// Every cube cell at every phase, on its exact color and 50 above it (raised at every
// threshold but the largest), so every entry of the cube table is looked up.
Row everyCubeCell() {
    Row row;
    for (unsigned raise : {0U, 50U}) {
        for (unsigned cell = 0; cell < 216; ++cell) {
            const unsigned r = cell % 6;
            const unsigned g = cell / 6 % 6;
            const unsigned b = cell / 36;
            auto value = [raise](unsigned level) { return 51 * level + (level < 5 ? raise : 0); };
            for (unsigned phase = 0; phase < 8; ++phase) {
                row.add(value(r), value(g), value(b));
            }
        }
    }
    return row;
}

// Both row forms on `kernel` and on the scalar reference, for every row phase.
void expectSameAsScalar(RowKernel kernel, const Bytes& bgr, std::size_t count, const std::uint8_t* phases,
                        const char* what) {
    for (unsigned rowPhase = 0; rowPhase < 8; ++rowPhase) {
        Bytes want(count);
        Bytes got(count);
        ditherRowToHalftoneWith(RowKernel::scalar, bgr.data(), count, phases, rowPhase, want.data());
        ditherRowToHalftoneWith(kernel, bgr.data(), count, phases, rowPhase, got.data());
        ASSERT_EQ(got, want) << rowKernelName(kernel) << " halftone, " << what << ", row phase " << rowPhase;
        Bytes want16(2 * count);
        Bytes got16(2 * count);
        ditherRowTo16With(RowKernel::scalar, bgr.data(), count, phases, rowPhase, want16.data());
        ditherRowTo16With(kernel, bgr.data(), count, phases, rowPhase, got16.data());
        ASSERT_EQ(got16, want16) << rowKernelName(kernel) << " 16-bit, " << what << ", row phase " << rowPhase;
    }
}

TEST(RowKernelArithmetic, MultiplyHighGivesTheCubeLevelForEverySum) {
    for (unsigned sum = 0; sum <= kLargestLevelSum; ++sum) {
        EXPECT_EQ(levelByMultiplyHigh(sum), sum / 51) << sum;
    }
    for (unsigned v = 0; v < 256; ++v) {
        for (unsigned threshold = 0; threshold <= 50; ++threshold) {
            const unsigned level = channelLevel[v] + (threshold < channelRemainder[v] ? 1U : 0U);
            ASSERT_EQ(levelByMultiplyHigh(v + 50 - threshold), level) << v << " at " << threshold;
        }
    }
}

TEST(RowKernelArithmetic, OffsetShiftGivesTheFiveBitChannel) {
    for (unsigned v = 0; v < 256; ++v) {
        for (unsigned halved = 0; halved < 8; ++halved) {
            ASSERT_EQ(fiveBitsByOffset(static_cast<std::uint8_t>(v), halved),
                      fiveBitChannel(static_cast<std::uint8_t>(v), halved))
                << v << " at " << halved;
        }
    }
}

TEST(RowKernels, ScalarRowsAreThePerPixelDither) {
    const Row row = everyValueAtEveryPhase();
    const std::size_t count = row.pixels();
    for (unsigned rowPhase = 0; rowPhase < 8; ++rowPhase) {
        Bytes out(count);
        Bytes out16(2 * count);
        ditherRowToHalftoneWith(RowKernel::scalar, row.bgr.data(), count, nullptr, rowPhase, out.data());
        ditherRowTo16With(RowKernel::scalar, row.bgr.data(), count, nullptr, rowPhase, out16.data());
        for (std::size_t x = 0; x < count; ++x) {
            const std::uint8_t* p = row.bgr.data() + 3 * x;
            const auto column = static_cast<unsigned>(x);
            ASSERT_EQ(out[x], ditherToHalftone(p[2], p[1], p[0], column, rowPhase)) << x;
            const std::uint16_t sixteen = ditherTo16(p[2], p[1], p[0], column, rowPhase);
            ASSERT_EQ(out16[2 * x] | (out16[2 * x + 1] << 8), sixteen) << x;
        }
    }
}

TEST(RowKernels, TheScalarKernelIsAlwaysThereAndTheFastestIsAvailable) {
    EXPECT_TRUE(rowKernelAvailable(RowKernel::scalar));
    EXPECT_TRUE(rowKernelAvailable(fastestRowKernel()));
    if (test::vectorKernels(kRowKernels, rowKernelAvailable).empty()) {
        GTEST_SKIP() << "no vector kernel on this processor or build";
    }
    EXPECT_NE(fastestRowKernel(), RowKernel::scalar);
}

TEST(RowKernels, MatchTheScalarRowOnEveryValuePhaseAndCubeCell) {
    const auto kernels = test::vectorKernels(kRowKernels, rowKernelAvailable);
    if (kernels.empty()) {
        GTEST_SKIP() << "no vector kernel on this processor or build";
    }
    const Row values = everyValueAtEveryPhase();
    const Row cells = everyCubeCell();
    const Bytes random = test::noise(3 * 4099, 7);
    for (RowKernel kernel : kernels) {
        expectSameAsScalar(kernel, values.bgr, values.pixels(), nullptr, "every value");
        expectSameAsScalar(kernel, cells.bgr, cells.pixels(), nullptr, "every cube cell");
        expectSameAsScalar(kernel, random, random.size() / 3, nullptr, "noise");
    }
}

TEST(RowKernels, MatchTheScalarRowWithGivenPhases) {
    const auto kernels = test::vectorKernels(kRowKernels, rowKernelAvailable);
    if (kernels.empty()) {
        GTEST_SKIP() << "no vector kernel on this processor or build";
    }
    const Row values = everyValueAtEveryPhase();
    const std::size_t count = values.pixels();
    // Phases of a cell 5 pixels wide, and phase bytes above 7 (only the low bits count).
    Bytes fiveWide(count);
    for (std::size_t x = 0; x < count; ++x) {
        fiveWide[x] = static_cast<std::uint8_t>(x % 5);
    }
    const Bytes anyBytes = test::noise(count, 99);
    // The value rows shifted by 3 pixels so that values meet other phases.
    const Bytes shifted(values.bgr.begin() + 9, values.bgr.end());
    for (RowKernel kernel : kernels) {
        expectSameAsScalar(kernel, values.bgr, count, fiveWide.data(), "phases of 5");
        expectSameAsScalar(kernel, values.bgr, count, anyBytes.data(), "phase bytes 0..255");
        expectSameAsScalar(kernel, shifted, count - 3, anyBytes.data(), "shifted values");
    }
}

TEST(RowKernels, EveryRowLengthAroundTheVectorWidthsWritesItsPixelsOnly) {
    const auto kernels = test::vectorKernels(kRowKernels, rowKernelAvailable);
    if (kernels.empty()) {
        GTEST_SKIP() << "no vector kernel on this processor or build";
    }
    constexpr std::uint8_t kGuard = 0xA5;
    const Bytes source = test::noise(3 * 131 + 1, 3);
    const Bytes phases = test::noise(131, 5);
    for (RowKernel kernel : kernels) {
        for (std::size_t count = 0; count <= 130; ++count) {
            // One byte in, so no load or store is aligned.
            const Bytes bgr(source.begin() + 1, source.begin() + 1 + static_cast<std::ptrdiff_t>(3 * count));
            for (const std::uint8_t* phase : {static_cast<const std::uint8_t*>(nullptr), phases.data()}) {
                Bytes want(count + 1, kGuard);
                Bytes got(count + 1, kGuard);
                ditherRowToHalftoneWith(RowKernel::scalar, bgr.data(), count, phase, 5, want.data());
                ditherRowToHalftoneWith(kernel, bgr.data(), count, phase, 5, got.data());
                ASSERT_EQ(got, want) << rowKernelName(kernel) << " halftone, " << count << " pixels";
                Bytes want16(2 * count + 1, kGuard);
                Bytes got16(2 * count + 1, kGuard);
                ditherRowTo16With(RowKernel::scalar, bgr.data(), count, phase, 2, want16.data());
                ditherRowTo16With(kernel, bgr.data(), count, phase, 2, got16.data());
                ASSERT_EQ(got16, want16) << rowKernelName(kernel) << " 16-bit, " << count << " pixels";
            }
        }
    }
}

TEST(RowKernels, WideningTo32BitsMatchesTheScalarRowOnEveryLength) {
    constexpr std::uint8_t kGuard = 0xA5;
    const Bytes source = test::noise(3 * 70 + 1, 17);
    for (RowKernel kernel : kRowKernels) {
        if (!rowKernelAvailable(kernel)) {
            continue;
        }
        for (std::size_t count = 0; count <= 70; ++count) {
            // Exactly the row's bytes, one byte in, so a load past the row would show
            // under the address sanitizer.
            const Bytes bgr(source.begin() + 1, source.begin() + 1 + static_cast<std::ptrdiff_t>(3 * count));
            Bytes want(4 * count + 1, kGuard);
            for (std::size_t x = 0; x < count; ++x) {
                want[4 * x] = bgr[3 * x];
                want[4 * x + 1] = bgr[3 * x + 1];
                want[4 * x + 2] = bgr[3 * x + 2];
                want[4 * x + 3] = 0;
            }
            Bytes got(4 * count + 1, kGuard);
            widenRowTo32With(kernel, bgr.data(), count, got.data());
            ASSERT_EQ(got, want) << rowKernelName(kernel) << ", " << count << " pixels";
        }
    }
}

}  // namespace
}  // namespace zem
