// Fuzzes the PNG decoder's two forms against each other: the libspng form (the Linux
// build's) and the zlib form (the Windows build's). Whenever both decode a file, they
// must give the same header facts, color table, rows and mask. Byte 0 bit 0 keeps the
// chunks' checksums as they are; otherwise every checksum is recomputed first. The
// rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.hpp"
#include "readers/png_decoder.hpp"
#include "support/png_decoded.hpp"

namespace {
constexpr std::uint8_t kKeepChecksums = 1;

zem::test::PngDecoded libspngFacts(std::span<const std::uint8_t> file) {
    zem::PngImage image;
    const zem::PngFailure failure = zem::decodePng(file, zem::fuzz::kFuzzImageBytes, image);
    return zem::test::pngFactsOf(failure, zem::pngFailureName(failure), image);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    std::vector<std::uint8_t> file(data + 1, data + size);
    if ((data[0] & kKeepChecksums) == 0) {
        zem::fuzz::fixPngChecksums(file);
    }
    const zem::test::PngDecoded byLibspng = libspngFacts(file);
    const zem::test::PngDecoded byZlib = zem::test::decodeWithZlibForm(file, zem::fuzz::kFuzzImageBytes);
    if (byLibspng.failure == "none" && byZlib.failure == "none" && !(byLibspng == byZlib)) {
        std::abort();
    }
    return 0;
}
