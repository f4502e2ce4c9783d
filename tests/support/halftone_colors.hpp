// The 256 colors of the halftone palette, rebuilt for tests from their written-down
// description (system colors, gray ramps and the six-level cube in its stated order),
// so that tests do not take the table under test as their own expectation.
#pragma once

#include <array>
#include <cstdint>

namespace zem::test {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Entry i of the halftone palette as red, green, blue.
const std::array<Rgb, 256>& expectedHalftoneColors();

// The same colors in the archive's layout: blue, green, red, 0 per entry.
std::array<std::uint8_t, 1024> expectedHalftoneTable();

}  // namespace zem::test
