// Decodes a PNG file row by row through the PNG decoder, as the PNG reader does, and
// throws the rows away: the time of the decode alone, for bench/compare.sh.
#include <cstdio>
#include <vector>

#include "platform/file.hpp"
#include "readers/png_decoder.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: decode_png FILE.png\n");
        return 2;
    }
    zem::File file = zem::File::openRead(argv[1]);
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    zem::PngDecoder decoder;
    zem::PngFailure failure = decoder.openStream(file.get(), file.remainingBytes());
    const zem::PngHeader& header = decoder.header();
    if (failure == zem::PngFailure::none) {
        failure = decoder.startRows(zem::physicalMemoryBytes());
    }
    std::vector<std::uint8_t> row(failure == zem::PngFailure::none ? header.stride : 0);
    std::vector<std::uint8_t> mask(failure == zem::PngFailure::none ? header.width : 0);
    for (std::uint32_t y = 0; failure == zem::PngFailure::none && y < header.height; ++y) {
        failure = decoder.readRow(row, mask);
    }
    if (failure == zem::PngFailure::none) {
        failure = decoder.finish();
    }
    if (failure != zem::PngFailure::none) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::string(zem::pngFailureName(failure)).c_str());
        return 1;
    }
    return 0;
}
