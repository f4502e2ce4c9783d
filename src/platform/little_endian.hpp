// Little-endian fields of the file formats zem reads and writes.
#pragma once

#include <cstdint>

namespace zem {

// Builds and splits integers byte by byte, lowest byte first, so neither the host's byte order nor
// the pointer's alignment matters; the caller provides two or four accessible bytes.
constexpr std::uint16_t loadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8U));
}

constexpr std::uint32_t loadLe32(const std::uint8_t* p) {
    // Widened before shifting, since a byte promoted to int could reach the sign bit when shifted
    // by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8U) |
           (static_cast<std::uint32_t>(p[2]) << 16U) | (static_cast<std::uint32_t>(p[3]) << 24U);
}

constexpr void storeLe16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8U);
}

constexpr void storeLe32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8U);
    p[2] = static_cast<std::uint8_t>(value >> 16U);
    p[3] = static_cast<std::uint8_t>(value >> 24U);
}

}  // namespace zem
