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
constexpr std::size_t kSignatureBytes = 8;
constexpr std::uint8_t kKeepChecksums = 1;

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return crc ^ 0xFFFFFFFFU;
}

void fixChecksums(std::vector<std::uint8_t>& png) {
    std::size_t at = kSignatureBytes;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = (std::uint32_t{png[at]} << 24U) | (std::uint32_t{png[at + 1]} << 16U) |
                                     (std::uint32_t{png[at + 2]} << 8U) | png[at + 3];
        if (length > png.size() - at - 12) {
            return;
        }
        const std::uint32_t crc = crc32(png.data() + at + 4, 4 + std::size_t{length});
        std::uint8_t* out = png.data() + at + 8 + length;
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at += 12 + std::size_t{length};
    }
}

zem::test::PngDecoded libspngFacts(std::span<const std::uint8_t> file) {
    zem::PngImage image;
    const zem::PngFailure failure = zem::decodePng(file, zem::fuzz::kFuzzImageBytes, image);
    zem::test::PngDecoded facts;
    facts.failure = std::string(zem::pngFailureName(failure));
    if (failure != zem::PngFailure::none) {
        return facts;
    }
    const zem::PngHeader& h = image.header;
    facts.width = h.width;
    facts.height = h.height;
    facts.colorType = static_cast<std::uint32_t>(h.colorType);
    facts.bitDepth = h.bitDepth;
    facts.interlaced = h.interlaced;
    facts.bitsPerPixel = h.bitsPerPixel;
    facts.stride = h.stride;
    facts.tableEntries = h.tableEntries;
    facts.colorTable.assign(h.colorTable.begin(), h.colorTable.end());
    facts.transparentIndex = h.transparentIndex;
    facts.hasAlphaMask = h.hasAlphaMask;
    facts.rows.assign(image.rows.data(), image.rows.data() + image.rows.size());
    facts.alphaMask.assign(image.alphaMask.data(), image.alphaMask.data() + image.alphaMask.size());
    return facts;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    std::vector<std::uint8_t> file(data + 1, data + size);
    if ((data[0] & kKeepChecksums) == 0) {
        fixChecksums(file);
    }
    const zem::test::PngDecoded byLibspng = libspngFacts(file);
    const zem::test::PngDecoded byZlib = zem::test::decodeWithZlibForm(file, zem::fuzz::kFuzzImageBytes);
    if (byLibspng.failure == "none" && byZlib.failure == "none" && !(byLibspng == byZlib)) {
        std::abort();
    }
    return 0;
}
