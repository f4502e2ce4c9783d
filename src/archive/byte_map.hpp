// The palette remap's two passes over an 8-bit image: marking which values occur and
// rewriting every pixel through a 256-entry map. Both run over whole rows with AVX2
// when the processor has it (byte_map_avx2.cpp), else one byte at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/image_rows.hpp"

namespace zem {

enum class ByteKernel : std::uint8_t { scalar, avx2 };
inline constexpr std::array<ByteKernel, 2> kByteKernels{ByteKernel::scalar, ByteKernel::avx2};

// Whether this build has the kernel and this processor can run it.
bool byteKernelAvailable(ByteKernel kernel);
const char* byteKernelName(ByteKernel kernel);

// Sets used[v] for every value v among the pixels (leaves the others as they are).
void markUsedBytes(const ImageRows& rows, std::array<bool, 256>& used);
// Replaces every pixel v by map[v]; bytes past each row's width are not touched. No
// pixel may exceed `highest` (the highest value markUsedBytes found): entries above
// it are never read, and the vector kernel then looks at fewer of them.
void mapBytes(const ImageRows& rows, const std::array<std::uint8_t, 256>& map, std::uint8_t highest = 255);

// The same on a given kernel, which must be available.
void markUsedBytesWith(ByteKernel kernel, const ImageRows& rows, std::array<bool, 256>& used);
void mapBytesWith(ByteKernel kernel, const ImageRows& rows, const std::array<std::uint8_t, 256>& map,
                  std::uint8_t highest = 255);

}  // namespace zem
