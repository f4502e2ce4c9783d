// The vector kernels behind byte_map.hpp, built in a file of their own for their
// instruction set and called only when the processor has it. Plain pointers only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zem::byte_map_kernels {

// Bit (v & 7) of seen[v >> 3] stands for value v.
inline constexpr std::size_t kSeenBytes = 32;

// Each handles the longest prefix of the row that is whole 32-byte vectors and
// returns the bytes it did (0 when the build lacks the instruction set).
std::size_t markSeenAvx2(const std::uint8_t* row, std::size_t count, std::uint8_t* seen);
// No byte of the row may exceed `highest`: only the map's entries up to it are read.
std::size_t mapRowAvx2(std::uint8_t* row, std::size_t count, const std::uint8_t* map, std::uint8_t highest);

}  // namespace zem::byte_map_kernels
