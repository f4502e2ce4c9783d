// The vector forms of the row dither, one per instruction set. Each is compiled in a
// file of its own with that set enabled and is called only after the processor has
// been asked for it (dither.cpp). They take plain pointers and no library types, so
// that no inline library code built for a wider instruction set is shared with the
// rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zem::dither_kernels {

// One row for a kernel: `count` pixels of blue, green, red bytes; pixel x at column
// phase columnPhases[x] & 7, or x & 7 when `columnPhases` is null; `offsets` holds the
// eight per-phase offsets of the row (50 - threshold for the halftone dither, 7 minus
// the halved threshold for the 16-bit one).
struct RowJob {
    const std::uint8_t* bgr = nullptr;
    std::size_t count = 0;
    const std::uint8_t* columnPhases = nullptr;
    const std::uint8_t* offsets = nullptr;
    std::uint8_t* out = nullptr;
};

// Bytes of the cube-to-palette table as the kernels read it: 14 whole 16-byte pieces.
inline constexpr std::size_t kCubeTableBytes = 224;

// Each converts the longest prefix of the row that is a whole number of its vectors
// (16 pixels for SSSE3, 32 for AVX2) and returns the pixels it did; the caller
// converts the rest. `cubeTable` is cubeToPalette padded to kCubeTableBytes.
std::size_t halftoneRowSsse3(const RowJob& job, const std::uint8_t* cubeTable);
std::size_t halftoneRowAvx2(const RowJob& job, const std::uint8_t* cubeTable);
// 16-bit pixels, stored low byte first.
std::size_t sixteenRowSsse3(const RowJob& job);
std::size_t sixteenRowAvx2(const RowJob& job);
// Blue, green, red pixels widened to blue, green, red, 0; whole vectors of pixels
// whose 16-byte loads stay within the row's 3 * count bytes.
std::size_t widenRowSsse3(const std::uint8_t* bgr, std::size_t count, std::uint8_t* out);
std::size_t widenRowAvx2(const std::uint8_t* bgr, std::size_t count, std::uint8_t* out);

}  // namespace zem::dither_kernels
