// Placeholder until the dither lands.
#include "readers/dither.hpp"

namespace zem {

const std::array<std::array<std::uint8_t, 8>, 8> threshold8x8{};
const std::array<std::array<std::uint8_t, 4>, 4> threshold4x4{};
const std::array<std::uint8_t, 216> cubeToPalette{};

std::uint8_t ditherToHalftone(std::uint8_t, std::uint8_t, std::uint8_t, unsigned, unsigned) { return 0; }
std::uint16_t ditherTo16(std::uint8_t, std::uint8_t, std::uint8_t, unsigned, unsigned) { return 0; }

}  // namespace zem
