// A PNG decode as plain facts, so the tests can compare the decoder's two forms (the
// libspng form the Linux build uses and the zlib form of the Windows build).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zem::test {

struct PngDecoded {
    std::string failure;  // the failure's name ("none" when decoded)
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t colorType = 0;
    std::uint32_t bitDepth = 0;
    bool interlaced = false;
    std::uint32_t bitsPerPixel = 0;
    std::uint64_t stride = 0;
    std::uint32_t tableEntries = 0;
    std::vector<std::uint8_t> colorTable;
    std::int32_t transparentIndex = 0;
    bool hasAlphaMask = false;
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> alphaMask;

    bool operator==(const PngDecoded&) const = default;
};

// Decodes bytes in memory, or a stream of `sourceBytes` bytes, with the zlib form.
PngDecoded decodeWithZlibForm(std::span<const std::uint8_t> bytes, std::uint64_t memoryBudget);
PngDecoded decodeStreamWithZlibForm(std::FILE* stream, std::uint64_t sourceBytes, std::uint64_t memoryBudget);

}  // namespace zem::test
