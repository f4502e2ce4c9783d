// A PNG decode as plain facts, so the tests can compare the decoder's two forms (the
// libspng form the Linux build uses and the zlib form of the Windows build).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The facts of one decode by either form (each form's types live in a namespace of its
// own, so this takes them as they come).
template <typename Failure, typename Image>
PngDecoded pngFactsOf(Failure failure, std::string_view failureName, const Image& image) {
    PngDecoded facts;
    facts.failure = std::string(failureName);
    if (failure != Failure::none) {
        return facts;
    }
    const auto& h = image.header;
    facts.width = h.width;
    facts.height = h.height;
    facts.colorType = static_cast<std::uint32_t>(h.colorType);
    facts.bitDepth = h.bitDepth;
    facts.interlaced = h.interlaced;
    facts.bitsPerPixel = h.bitsPerPixel;
    facts.stride = h.stride;
    facts.tableEntries = h.tableEntries;
    facts.colorTable.assign(h.colorTable.begin(), h.colorTable.end());
    facts.transparentIndex = h.transparentIndex;
    facts.hasAlphaMask = h.hasAlphaMask;
    facts.rows.assign(image.rows.data(), image.rows.data() + image.rows.size());
    facts.alphaMask.assign(image.alphaMask.data(), image.alphaMask.data() + image.alphaMask.size());
    return facts;
}

// Decodes bytes in memory, or a stream of `sourceBytes` bytes, with the zlib form.
PngDecoded decodeWithZlibForm(std::span<const std::uint8_t> bytes, std::uint64_t memoryBudget);
PngDecoded decodeStreamWithZlibForm(std::FILE* stream, std::uint64_t sourceBytes, std::uint64_t memoryBudget);

}  // namespace zem::test
