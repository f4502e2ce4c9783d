// The two headers of a Windows BMP file and their checks, as small pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "messages/status.hpp"

namespace zem {

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;

// The fields of the file header and the info header that the reader uses.
struct BmpHeaders {
    std::array<std::uint8_t, 2> magic{};
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows stored top row first
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
};

BmpHeaders parseBmpHeaders(std::span<const std::uint8_t, kBmpFileHeaderSize> fileHeader,
                           std::span<const std::uint8_t, kBmpInfoHeaderSize> infoHeader);

// Each check fails with the text of the failure line.
Status checkBmpMagic(const BmpHeaders& headers);
Status checkBmpHeaderSize(const BmpHeaders& headers);
Status checkBmpPlanes(const BmpHeaders& headers);
// Indexed files (1, 4 or 8 bits) always; 24-bit files only when converting.
Status checkBmpDepth(const BmpHeaders& headers, bool converting);
Status checkBmpCompression(const BmpHeaders& headers);
// A positive width and a height other than 0 (a negative one is a top-down file).
Status checkBmpDimensions(const BmpHeaders& headers);
// Every check in the order the reader reports them.
Status checkBmpHeaders(const BmpHeaders& headers, bool converting);

// Color-table entries the file holds: the colors-used field when it lies in
// 1 .. 2^bits, else the whole table (0 for a true-color file).
std::uint32_t bmpTableEntries(const BmpHeaders& headers);

}  // namespace zem
