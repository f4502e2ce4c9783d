// Windows form of the PNG decoder: libspng, which the decoder stands on, is not packaged
// for mingw-w64, so this build refuses every PNG file as unavailable (the run's failure
// line says so) instead of failing to build.
#include "readers/png_decoder.hpp"

namespace zem {

struct PngRowPlan {};

void PngDecoder::ContextDeleter::operator()(spng_ctx* /*context*/) const {}

PngDecoder::PngDecoder() = default;
PngDecoder::~PngDecoder() = default;
PngDecoder::PngDecoder(PngDecoder&&) noexcept = default;

PngFailure PngDecoder::openMemory(std::span<const std::uint8_t> /*bytes*/) {
    return PngFailure::unavailable;
}

PngFailure PngDecoder::openStream(std::FILE* /*stream*/, std::optional<std::uint64_t> /*sourceBytes*/) {
    return PngFailure::unavailable;
}

std::optional<std::uint64_t> PngDecoder::decodeBytes() const {
    return std::nullopt;
}

PngFailure PngDecoder::startRows(std::uint64_t /*memoryBudget*/) {
    return PngFailure::unavailable;
}

PngFailure PngDecoder::readRow(std::span<std::uint8_t> /*row*/, std::span<std::uint8_t> /*mask*/) {
    return PngFailure::unavailable;
}

PngFailure PngDecoder::finish() {
    return PngFailure::unavailable;
}

PngFailure PngDecoder::decode(std::uint64_t /*memoryBudget*/, PngImage& /*image*/) {
    return PngFailure::unavailable;
}

PngFailure decodePng(std::span<const std::uint8_t> /*bytes*/, std::uint64_t /*memoryBudget*/, PngImage& /*image*/) {
    return PngFailure::unavailable;
}

}  // namespace zem
