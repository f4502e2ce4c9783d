// The zlib form of the PNG decoder seen through plain facts (built with ZEM_PNG_FORM
// naming the namespace png_zlib_form, beside the libspng form the tests link too).
#include "readers/png_decoder.hpp"
#include "support/png_decoded.hpp"

namespace zem::test {

namespace {

PngDecoded factsOf(PngFailure failure, const PngImage& image) {
    return pngFactsOf(failure, pngFailureName(failure), image);
}

}  // namespace

PngDecoded decodeWithZlibForm(std::span<const std::uint8_t> bytes, std::uint64_t memoryBudget) {
    PngImage image;
    const PngFailure failure = decodePng(bytes, memoryBudget, image);
    return factsOf(failure, image);
}

PngDecoded decodeStreamWithZlibForm(std::FILE* stream, std::uint64_t sourceBytes, std::uint64_t memoryBudget) {
    PngDecoder decoder;
    PngImage image;
    PngFailure failure = decoder.openStream(stream, sourceBytes);
    if (failure == PngFailure::none) {
        failure = decoder.decode(memoryBudget, image);
    }
    return factsOf(failure, image);
}

}  // namespace zem::test
