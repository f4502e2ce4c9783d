// The dither tables and the two per-pixel reductions.
//
// ditherToHalftone raises each channel's cube level (value div 51) by one where the
// channel's remainder (value mod 51) lies above the 8x8 threshold of the pixel's
// phases, then looks the cube color up in the halftone palette. ditherTo16 does the
// same for the three bits each channel loses on the way to 5 bits, against a 4x4
// threshold. Both run per output pixel, so everything is table lookups. The row
// forms hand whole vectors of pixels to the kernel the processor runs best
// (dither_ssse3.cpp, dither_avx2.cpp) and convert the rest here.
#include "readers/dither.hpp"

#include "platform/cpu_features.hpp"
#include "readers/dither_kernels.hpp"

namespace zem {

namespace {

constexpr unsigned kLevelStep = 51;
constexpr unsigned kCubeLevels = 6;

constexpr std::array<std::uint8_t, 256> buildLevels() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned v = 0; v < table.size(); ++v) {
        table[v] = static_cast<std::uint8_t>(v / kLevelStep);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> buildRemainders() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned v = 0; v < table.size(); ++v) {
        table[v] = static_cast<std::uint8_t>(v % kLevelStep);
    }
    return table;
}

constexpr std::array<std::uint8_t, kCubeLevels> buildWeights(unsigned factor) {
    std::array<std::uint8_t, kCubeLevels> table{};
    for (unsigned level = 0; level < kCubeLevels; ++level) {
        table[level] = static_cast<std::uint8_t>(factor * level);
    }
    return table;
}

}  // namespace

const std::array<std::uint8_t, 256> channelLevel = buildLevels();
const std::array<std::uint8_t, 256> channelRemainder = buildRemainders();
const std::array<std::uint8_t, 6> blueCubeWeight = buildWeights(kCubeLevels * kCubeLevels);
const std::array<std::uint8_t, 6> greenCubeWeight = buildWeights(kCubeLevels);

// The 8x8 Bayer index matrix scaled from 0..63 to 0..50 ((51 * v) div 64).
namespace {
constexpr std::array<std::array<std::uint8_t, 8>, 8> kThreshold8x8{{
    {0, 25, 6, 31, 1, 27, 7, 33},
    {38, 12, 44, 19, 39, 14, 46, 20},
    {9, 35, 3, 28, 11, 36, 4, 30},
    {47, 22, 41, 15, 49, 23, 43, 17},
    {2, 27, 8, 34, 0, 26, 7, 32},
    {40, 15, 47, 21, 39, 13, 45, 19},
    {11, 37, 5, 31, 10, 35, 3, 29},
    {50, 24, 43, 18, 48, 23, 42, 16},
}};
}  // namespace

const std::array<std::array<std::uint8_t, 8>, 8> threshold8x8 = kThreshold8x8;

// The 4x4 Bayer index matrix, transposed: the row phase picks its column.
namespace {
constexpr std::array<std::array<std::uint8_t, 4>, 4> kThreshold4x4{{
    {0, 12, 3, 15},
    {8, 4, 11, 7},
    {2, 14, 1, 13},
    {10, 6, 9, 5},
}};
}  // namespace

const std::array<std::array<std::uint8_t, 4>, 4> threshold4x4 = kThreshold4x4;

// Halftone palette index of each cube color. Four cube colors have no entry of their
// own and map to the pure color nearest them: (51, 255, 0) and (0, 255, 51) to green
// 250, (51, 0, 255) and (0, 51, 255) to blue 252.
namespace {
constexpr std::array<std::uint8_t, 216> kCubeToPalette{{
    0,   29,  30,  31,  32,  249,  // blue 0, green 0
    33,  34,  35,  36,  37,  38,   // blue 0, green 1
    39,  40,  41,  42,  43,  44,   // blue 0, green 2
    45,  46,  47,  48,  49,  50,   // blue 0, green 3
    51,  52,  53,  54,  55,  56,   // blue 0, green 4
    250, 250, 57,  58,  59,  251,  // blue 0, green 5
    60,  61,  62,  63,  64,  65,   // blue 1, green 0
    66,  67,  68,  69,  70,  71,   // blue 1, green 1
    72,  73,  74,  75,  76,  77,   // blue 1, green 2
    78,  79,  80,  81,  82,  83,   // blue 1, green 3
    84,  85,  86,  87,  88,  89,   // blue 1, green 4
    250, 90,  91,  92,  93,  94,   // blue 1, green 5
    95,  96,  97,  98,  99,  100,  // blue 2, green 0
    101, 102, 103, 104, 105, 106,  // blue 2, green 1
    107, 108, 109, 110, 111, 227,  // blue 2, green 2
    112, 113, 114, 115, 116, 117,  // blue 2, green 3
    118, 119, 151, 120, 121, 122,  // blue 2, green 4
    123, 124, 228, 125, 126, 229,  // blue 2, green 5
    133, 162, 135, 131, 132, 137,  // blue 3, green 0
    166, 134, 140, 130, 136, 143,  // blue 3, green 1
    138, 139, 174, 141, 142, 177,  // blue 3, green 2
    129, 144, 145, 146, 147, 148,  // blue 3, green 3
    149, 150, 157, 152, 153, 154,  // blue 3, green 4
    155, 156, 192, 158, 159, 160,  // blue 3, green 5
    161, 196, 163, 164, 165, 127,  // blue 4, green 0
    199, 167, 168, 169, 170, 171,  // blue 4, green 1
    172, 173, 207, 175, 176, 210,  // blue 4, green 2
    178, 179, 180, 181, 182, 183,  // blue 4, green 3
    184, 185, 186, 187, 188, 189,  // blue 4, green 4
    190, 191, 224, 193, 194, 195,  // blue 4, green 5
    252, 252, 197, 198, 128, 253,  // blue 5, green 0
    252, 200, 201, 202, 203, 204,  // blue 5, green 1
    205, 206, 230, 208, 209, 231,  // blue 5, green 2
    211, 212, 213, 214, 215, 216,  // blue 5, green 3
    217, 218, 219, 220, 221, 222,  // blue 5, green 4
    254, 223, 232, 225, 226, 255,  // blue 5, green 5
}};
}  // namespace

const std::array<std::uint8_t, 216> cubeToPalette = kCubeToPalette;

namespace {

constexpr unsigned kHalftonePhases = 8;
constexpr unsigned kSixteenPhases = 4;

constexpr std::array<HalftoneCell, 64> buildHalftoneCells() {
    std::array<HalftoneCell, 64> cells{};
    for (unsigned row = 0; row < kHalftonePhases; ++row) {
        for (unsigned column = 0; column < kHalftonePhases; ++column) {
            HalftoneCell& cell = cells[row * kHalftonePhases + column];
            const unsigned threshold = kThreshold8x8[row][column];
            for (unsigned v = 0; v < 256; ++v) {
                const unsigned level = v / kLevelStep + (threshold < v % kLevelStep ? 1U : 0U);
                cell.red[v] = static_cast<std::uint8_t>(level);
                cell.green[v] = static_cast<std::uint8_t>(kCubeLevels * level);
                cell.blue[v] = static_cast<std::uint8_t>(kCubeLevels * kCubeLevels * level);
            }
        }
    }
    return cells;
}

constexpr std::array<SixteenCell, 16> buildSixteenCells() {
    std::array<SixteenCell, 16> cells{};
    for (unsigned row = 0; row < kSixteenPhases; ++row) {
        for (unsigned column = 0; column < kSixteenPhases; ++column) {
            SixteenCell& cell = cells[row * kSixteenPhases + column];
            const unsigned halved = kThreshold4x4[row][column] >> 1U;
            for (unsigned v = 0; v < 256; ++v) {
                const unsigned five = fiveBitChannel(static_cast<std::uint8_t>(v), halved);
                cell.red[v] = static_cast<std::uint16_t>(five << 10U);
                cell.green[v] = static_cast<std::uint16_t>(five << 5U);
                cell.blue[v] = static_cast<std::uint16_t>(five);
            }
        }
    }
    return cells;
}

void store16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8U);
}

}  // namespace

const std::array<HalftoneCell, 64> halftoneCells = buildHalftoneCells();
const std::array<SixteenCell, 16> sixteenCells = buildSixteenCells();

std::uint8_t ditherToHalftone(std::uint8_t red, std::uint8_t green, std::uint8_t blue, unsigned columnPhase,
                              unsigned rowPhase) {
    return halftoneInCell(halftoneCells[(rowPhase & 7U) * kHalftonePhases + (columnPhase & 7U)], red, green, blue);
}

std::uint16_t ditherTo16(std::uint8_t red, std::uint8_t green, std::uint8_t blue, unsigned columnPhase,
                         unsigned rowPhase) {
    return sixteenInCell(sixteenCells[(rowPhase & 3U) * kSixteenPhases + (columnPhase & 3U)], red, green, blue);
}

namespace {

// When the phases simply count x, eight (four) pixels at a time use the eight (four)
// cells of the row in turn, with no per-pixel phase lookup. Pixel `first` onwards of
// the row; the vector kernels leave the rows' ends to these.
void halftoneRowScalar(const std::uint8_t* bgr, std::size_t first, std::size_t count, const std::uint8_t* columnPhases,
                       unsigned rowPhase, std::uint8_t* out) {
    const HalftoneCell* cells = halftoneCells.data() + (rowPhase & 7U) * kHalftonePhases;
    std::size_t x = first;
    bgr += 3 * first;
    if (columnPhases == nullptr) {
        for (; (x & 7U) != 0 && x < count; ++x, bgr += 3) {
            out[x] = halftoneInCell(cells[x & 7U], bgr[2], bgr[1], bgr[0]);
        }
        for (; x + kHalftonePhases <= count; x += kHalftonePhases, bgr += 3 * kHalftonePhases) {
            for (unsigned k = 0; k < kHalftonePhases; ++k) {
                out[x + k] = halftoneInCell(cells[k], bgr[3 * k + 2], bgr[3 * k + 1], bgr[3 * k]);
            }
        }
        for (; x < count; ++x, bgr += 3) {
            out[x] = halftoneInCell(cells[x & 7U], bgr[2], bgr[1], bgr[0]);
        }
        return;
    }
    for (; x < count; ++x, bgr += 3) {
        out[x] = halftoneInCell(cells[columnPhases[x] & 7U], bgr[2], bgr[1], bgr[0]);
    }
}

void sixteenRowScalar(const std::uint8_t* bgr, std::size_t first, std::size_t count, const std::uint8_t* columnPhases,
                      unsigned rowPhase, std::uint8_t* out) {
    const SixteenCell* cells = sixteenCells.data() + (rowPhase & 3U) * kSixteenPhases;
    std::size_t x = first;
    bgr += 3 * first;
    if (columnPhases == nullptr) {
        for (; (x & 3U) != 0 && x < count; ++x, bgr += 3) {
            store16(out + 2 * x, sixteenInCell(cells[x & 3U], bgr[2], bgr[1], bgr[0]));
        }
        for (; x + kSixteenPhases <= count; x += kSixteenPhases, bgr += 3 * kSixteenPhases) {
            for (unsigned k = 0; k < kSixteenPhases; ++k) {
                store16(out + 2 * (x + k), sixteenInCell(cells[k], bgr[3 * k + 2], bgr[3 * k + 1], bgr[3 * k]));
            }
        }
        for (; x < count; ++x, bgr += 3) {
            store16(out + 2 * x, sixteenInCell(cells[x & 3U], bgr[2], bgr[1], bgr[0]));
        }
        return;
    }
    for (; x < count; ++x, bgr += 3) {
        store16(out + 2 * x, sixteenInCell(cells[columnPhases[x] & 3U], bgr[2], bgr[1], bgr[0]));
    }
}

// The cube table as the kernels read it, padded to whole 16-byte pieces.
constexpr std::array<std::uint8_t, dither_kernels::kCubeTableBytes> padCubeTable(
    const std::array<std::uint8_t, 216>& cube) {
    std::array<std::uint8_t, dither_kernels::kCubeTableBytes> padded{};
    for (std::size_t i = 0; i < cube.size(); ++i) {
        padded[i] = cube[i];
    }
    return padded;
}

// The eight per-phase offsets of a row, as the kernels add them to each channel.
std::array<std::uint8_t, 8> halftoneOffsets(unsigned rowPhase) {
    std::array<std::uint8_t, 8> offsets{};
    for (unsigned k = 0; k < kHalftonePhases; ++k) {
        offsets[k] = static_cast<std::uint8_t>(kLevelStep - 1 - kThreshold8x8[rowPhase & 7U][k]);
    }
    return offsets;
}

std::array<std::uint8_t, 8> sixteenOffsets(unsigned rowPhase) {
    constexpr unsigned kLostBitsTop = 7;
    std::array<std::uint8_t, 8> offsets{};
    for (unsigned k = 0; k < kHalftonePhases; ++k) {
        offsets[k] = static_cast<std::uint8_t>(kLostBitsTop - (kThreshold4x4[rowPhase & 3U][k & 3U] >> 1U));
    }
    return offsets;
}

bool processorHas(RowKernel kernel) {
    switch (kernel) {
        case RowKernel::scalar:
            return true;
        case RowKernel::ssse3:
            return cpuHasSsse3();
        case RowKernel::avx2:
            return cpuHasAvx2();
    }
    return false;
}

// A kernel is built when its file was compiled for its instruction set: a probe of
// one whole vector answers with the pixels it converted.
bool kernelBuilt(RowKernel kernel) {
    std::array<std::uint8_t, 3 * 32> bgr{};
    std::array<std::uint8_t, 2 * 32> out{};
    const std::array<std::uint8_t, 8> offsets{};
    const dither_kernels::RowJob job{bgr.data(), 32, nullptr, offsets.data(), out.data()};
    switch (kernel) {
        case RowKernel::scalar:
            return true;
        case RowKernel::ssse3:
            return dither_kernels::sixteenRowSsse3(job) > 0;
        case RowKernel::avx2:
            return dither_kernels::sixteenRowAvx2(job) > 0;
    }
    return false;
}

}  // namespace

bool rowKernelAvailable(RowKernel kernel) {
    return processorHas(kernel) && kernelBuilt(kernel);
}

RowKernel fastestRowKernel() {
    static const RowKernel fastest = [] {
        for (RowKernel kernel : {RowKernel::avx2, RowKernel::ssse3}) {
            if (rowKernelAvailable(kernel)) {
                return kernel;
            }
        }
        return RowKernel::scalar;
    }();
    return fastest;
}

const char* rowKernelName(RowKernel kernel) {
    switch (kernel) {
        case RowKernel::ssse3:
            return "ssse3";
        case RowKernel::avx2:
            return "avx2";
        case RowKernel::scalar:
            break;
    }
    return "scalar";
}

void ditherRowToHalftoneWith(RowKernel kernel, const std::uint8_t* bgr, std::size_t count,
                             const std::uint8_t* columnPhases, unsigned rowPhase, std::uint8_t* out) {
    static constexpr auto kCubeTable = padCubeTable(kCubeToPalette);
    const auto offsets = halftoneOffsets(rowPhase);
    const dither_kernels::RowJob job{bgr, count, columnPhases, offsets.data(), out};
    std::size_t done = 0;
    if (kernel == RowKernel::avx2) {
        done = dither_kernels::halftoneRowAvx2(job, kCubeTable.data());
    } else if (kernel == RowKernel::ssse3) {
        done = dither_kernels::halftoneRowSsse3(job, kCubeTable.data());
    }
    halftoneRowScalar(bgr, done, count, columnPhases, rowPhase, out);
}

void ditherRowTo16With(RowKernel kernel, const std::uint8_t* bgr, std::size_t count, const std::uint8_t* columnPhases,
                       unsigned rowPhase, std::uint8_t* out) {
    const auto offsets = sixteenOffsets(rowPhase);
    const dither_kernels::RowJob job{bgr, count, columnPhases, offsets.data(), out};
    std::size_t done = 0;
    if (kernel == RowKernel::avx2) {
        done = dither_kernels::sixteenRowAvx2(job);
    } else if (kernel == RowKernel::ssse3) {
        done = dither_kernels::sixteenRowSsse3(job);
    }
    sixteenRowScalar(bgr, done, count, columnPhases, rowPhase, out);
}

void widenRowTo32With(RowKernel kernel, const std::uint8_t* bgr, std::size_t count, std::uint8_t* out) {
    std::size_t x = 0;
    if (kernel == RowKernel::avx2) {
        x = dither_kernels::widenRowAvx2(bgr, count, out);
    } else if (kernel == RowKernel::ssse3) {
        x = dither_kernels::widenRowSsse3(bgr, count, out);
    }
    for (; x < count; ++x) {
        out[4 * x] = bgr[3 * x];
        out[4 * x + 1] = bgr[3 * x + 1];
        out[4 * x + 2] = bgr[3 * x + 2];
        out[4 * x + 3] = 0;
    }
}

void widenRowTo32(const std::uint8_t* bgr, std::size_t count, std::uint8_t* out) {
    widenRowTo32With(fastestRowKernel(), bgr, count, out);
}

void ditherRowToHalftone(const std::uint8_t* bgr, std::size_t count, const std::uint8_t* columnPhases,
                         unsigned rowPhase, std::uint8_t* out) {
    ditherRowToHalftoneWith(fastestRowKernel(), bgr, count, columnPhases, rowPhase, out);
}

void ditherRowTo16(const std::uint8_t* bgr, std::size_t count, const std::uint8_t* columnPhases, unsigned rowPhase,
                   std::uint8_t* out) {
    ditherRowTo16With(fastestRowKernel(), bgr, count, columnPhases, rowPhase, out);
}

}  // namespace zem
