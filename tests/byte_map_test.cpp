// The remap's marking and rewriting passes: the vector kernel against the scalar one
// on every value at every position of a vector, rows of every length around the
// vector width, top-down rows, and bytes past the rows left alone.
#include "archive/byte_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/noise.hpp"

namespace zem {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kPadding = 0xEE;

// An image of `height` rows of `width` bytes with 3 bytes of padding after each row,
// filled from `source` (cycled); rows may run top-down.
struct Image {
    Bytes memory;
    ImageRows rows;

    Image(std::uint32_t width, std::uint32_t height, const Bytes& source, bool topDown) {
        const std::uint32_t stride = width + 3;
        memory.assign(std::size_t{stride} * height, kPadding);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                memory[std::size_t{y} * stride + x] = source[(std::size_t{y} * width + x) % source.size()];
            }
        }
        rows.width = width;
        rows.height = height;
        rows.bottomRow = memory.data() + (topDown && height > 0 ? std::size_t{stride} * (height - 1) : 0);
        rows.rowStep = topDown ? -static_cast<std::ptrdiff_t>(stride) : static_cast<std::ptrdiff_t>(stride);
    }
};

std::array<std::uint8_t, 256> shuffledMap(std::uint32_t seed) {
    std::array<std::uint8_t, 256> map{};
    const Bytes values = test::noise(256, seed);
    for (std::size_t v = 0; v < map.size(); ++v) {
        map[v] = values[v];
    }
    return map;
}

// Every value at every one of 32 positions: value v sits at column (v + k) mod 32 of
// row k for k = 0..31, in rows 256 wide.
Bytes everyValueEverywhere() {
    Bytes bytes;
    for (unsigned k = 0; k < 32; ++k) {
        for (unsigned x = 0; x < 256; ++x) {
            bytes.push_back(static_cast<std::uint8_t>((x + 256 - k) & 255U));
        }
    }
    return bytes;
}

void expectSameAsScalar(ByteKernel kernel, std::uint32_t width, std::uint32_t height, const Bytes& source,
                        const std::array<bool, 256>& usedBefore, const char* what) {
    for (bool topDown : {false, true}) {
        const Image image(width, height, source, topDown);
        std::array<bool, 256> want = usedBefore;
        std::array<bool, 256> got = usedBefore;
        markUsedBytesWith(ByteKernel::scalar, image.rows, want);
        markUsedBytesWith(kernel, image.rows, got);
        ASSERT_EQ(got, want) << byteKernelName(kernel) << " marks, " << what << ", width " << width;

        const auto map = shuffledMap(width * 31 + height);
        Image expected = image;
        Image mapped = image;
        expected.rows.bottomRow = expected.memory.data() + (image.rows.bottomRow - image.memory.data());
        mapped.rows.bottomRow = mapped.memory.data() + (image.rows.bottomRow - image.memory.data());
        mapBytesWith(ByteKernel::scalar, expected.rows, map);
        mapBytesWith(kernel, mapped.rows, map);
        ASSERT_EQ(mapped.memory, expected.memory) << byteKernelName(kernel) << " maps, " << what << ", width " << width;
    }
}

TEST(ByteMap, ScalarPassesMarkAndMapEveryPixelOnly) {
    const Bytes source = {3, 200, 3, 7};
    const Image image(5, 2, source, false);
    std::array<bool, 256> used{};
    used[9] = true;  // marks already there stay
    markUsedBytesWith(ByteKernel::scalar, image.rows, used);
    for (unsigned v = 0; v < 256; ++v) {
        EXPECT_EQ(used[v], v == 3 || v == 7 || v == 9 || v == 200) << v;
    }
    Image mapped = image;
    mapped.rows.bottomRow = mapped.memory.data();
    std::array<std::uint8_t, 256> map{};
    for (unsigned v = 0; v < 256; ++v) {
        map[v] = static_cast<std::uint8_t>(v + 1);
    }
    mapBytesWith(ByteKernel::scalar, mapped.rows, map);
    const Bytes expected = {4,   201, 4, 8, 4,   kPadding, kPadding, kPadding,
                            201, 4,   8, 4, 201, kPadding, kPadding, kPadding};
    EXPECT_EQ(mapped.memory, expected);
}

TEST(ByteMap, VectorKernelsMatchTheScalarPassesOnEveryValueAndPosition) {
    const auto kernels = test::vectorKernels(kByteKernels, byteKernelAvailable);
    if (kernels.empty()) {
        GTEST_SKIP() << "no vector kernel on this processor or build";
    }
    const Bytes every = everyValueEverywhere();
    std::array<bool, 256> none{};
    std::array<bool, 256> some{};
    for (unsigned v = 0; v < 256; v += 3) {
        some[v] = true;
    }
    for (ByteKernel kernel : kernels) {
        expectSameAsScalar(kernel, 256, 32, every, none, "every value");
        expectSameAsScalar(kernel, 256, 32, every, some, "every value, some marked");
        // One value each: 0, 127, 128 and 255, alone in the image.
        for (std::uint8_t only : {std::uint8_t{0}, std::uint8_t{127}, std::uint8_t{128}, std::uint8_t{255}}) {
            expectSameAsScalar(kernel, 64, 3, Bytes{only}, none, "a single value");
        }
    }
}

// Images whose values stop at a highest one take the vector lookup over fewer pieces
// of the map: every value up to the highest, at every position, every bound where
// the piece count changes.
TEST(ByteMap, VectorMapUpToTheHighestValueMatchesTheScalarMap) {
    const auto kernels = test::vectorKernels(kByteKernels, byteKernelAvailable);
    if (kernels.empty()) {
        GTEST_SKIP() << "no vector kernel on this processor or build";
    }
    const auto map = shuffledMap(77);
    for (unsigned highest : {0U, 1U, 15U, 16U, 31U, 32U, 63U, 64U, 127U, 128U, 254U, 255U}) {
        Bytes source;
        for (unsigned k = 0; k < 32; ++k) {
            for (unsigned x = 0; x < 96; ++x) {
                source.push_back(static_cast<std::uint8_t>((x + k) % (highest + 1)));
            }
        }
        for (ByteKernel kernel : kernels) {
            Image expected(96, 32, source, false);
            Image mapped(96, 32, source, false);
            mapBytesWith(ByteKernel::scalar, expected.rows, map);
            mapBytesWith(kernel, mapped.rows, map, static_cast<std::uint8_t>(highest));
            ASSERT_EQ(mapped.memory, expected.memory) << byteKernelName(kernel) << ", highest value " << highest;
        }
    }
}

TEST(ByteMap, VectorKernelsMatchTheScalarPassesOnEveryRowLength) {
    const auto kernels = test::vectorKernels(kByteKernels, byteKernelAvailable);
    if (kernels.empty()) {
        GTEST_SKIP() << "no vector kernel on this processor or build";
    }
    const Bytes random = test::noise(4093, 11);
    const std::array<bool, 256> none{};
    for (ByteKernel kernel : kernels) {
        for (std::uint32_t width = 0; width <= 100; ++width) {
            expectSameAsScalar(kernel, width, 5, random, none, "noise");
        }
    }
}

}  // namespace
}  // namespace zem
