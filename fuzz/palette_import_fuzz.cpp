// Fuzzes the palette import: the input is the archive whose palette is taken over.
#include <cstddef>
#include <cstdint>

#include "archive/palette_import.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zem::fuzz::QuietRun quiet;
    const std::string path = zem::fuzz::writeScratchFile(".ZEM", data, size);
    zem::InputFile file = quiet.run.inputs.openArchive(path);
    zem::importPalette(quiet.run.registry, quiet.run.messages, file, path);
    return 0;
}
