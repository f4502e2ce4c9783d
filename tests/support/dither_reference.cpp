/*
 * Works out expected dither results one pixel at a time: the phase picks a cell of a Bayer matrix,
 * the cell becomes a threshold, and a channel rounds up when its remainder exceeds it. The
 * matrices are built on first use and kept in function-local statics.
 */
#include "support/dither_reference.hpp"

#include "support/halftone_colors.hpp"

namespace zem::test {

namespace {
constexpr int kLevelStep = 51;
constexpr int kTopFiveBit = 31;
}  // namespace

BayerMatrix bayerMatrix(int n) {
    if (n == 1) {
        return {{0}};
    }
    const BayerMatrix half = bayerMatrix(n / 2);
    const int base[2][2] = {{0, 2}, {3, 1}};
    const int h = n / 2;
    BayerMatrix m(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n)));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            m[i][j] = 4 * half[i % h][j % h] + base[i / h][j / h];
        }
    }
    return m;
}

int halftoneEntryOf(int red, int green, int blue) {
    const auto& colors = expectedHalftoneColors();
    for (int i = 0; i < 256; ++i) {
        const Rgb& c = colors[static_cast<std::size_t>(i)];
        if (c.red == red && c.green == green && c.blue == blue) {
            return i;
        }
    }
    // (51, 255, 0) and (0, 255, 51) end at 250, (51, 0, 255) and (0, 51, 255) at 252.
    return green == 255 ? 250 : 252;
}

int referenceHalftone(int red, int green, int blue, int column, int row) {
    static const BayerMatrix m = bayerMatrix(8);
    const int threshold = kLevelStep * m[row][column] / 64;
    // Matrix value 32 gives threshold 25: channel 80 is 51 + 29, and 29 > 25 lifts it to 102. 255
    // leaves remainder 0, so it cannot rise.
    auto level = [&](int v) { return kLevelStep * (v / kLevelStep + (threshold < v % kLevelStep ? 1 : 0)); };
    return halftoneEntryOf(level(red), level(green), level(blue));
}

int referenceHalftone(std::uint32_t rgb, int column, int row) {
    return referenceHalftone(static_cast<int>((rgb >> 16) & 255), static_cast<int>((rgb >> 8) & 255),
                             static_cast<int>(rgb & 255), column, row);
}

int reference16(std::uint32_t rgb, int column, int row) {
    static const BayerMatrix m = bayerMatrix(4);
    const int threshold = m[column][row] / 2;  // transposed, halved
    // The test against 31 keeps a full channel from carrying into its neighbor's bits.
    auto channel = [&](int v) { return v / 8 + ((v / 8 < kTopFiveBit && v % 8 > threshold) ? 1 : 0); };
    return (channel(static_cast<int>((rgb >> 16) & 255)) << 10) | (channel(static_cast<int>((rgb >> 8) & 255)) << 5) |
           channel(static_cast<int>(rgb & 255));
}

}  // namespace zem::test
