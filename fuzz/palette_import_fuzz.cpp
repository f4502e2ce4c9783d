// Fuzzes the palette import: the input is the archive whose palette is taken over.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "palette/halftone_palette.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zem::fuzz::QuietRun quiet;
    const std::string path = zem::fuzz::writeScratchFile(".ZEM", data, size);
    zem::importPalette(quiet.run, path);
    return 0;
}
