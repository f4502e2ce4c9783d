// Small uncompressed 8-bit BMP files for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {

// An 8-bit BMP of width x height pixels, all of palette index `fill`, with the given
// palette (blue, green, red, 0 per entry).
Bytes makeBmp8(std::int32_t width, std::int32_t height, std::uint8_t fill,
               const std::vector<std::uint8_t>& paletteBgr0);

// True when the run's output shows that the BMP reader could not open a file that
// exists: the reader is not part of this build yet.
bool bmpReaderMissing(const std::string& output);

}  // namespace zem::test
