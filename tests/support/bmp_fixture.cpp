#include "support/bmp_fixture.hpp"

namespace zem::test {

Bytes makeBmp8(std::int32_t width, std::int32_t height, std::uint8_t fill,
               const std::vector<std::uint8_t>& paletteBgr0) {
    constexpr std::uint32_t kFileHeader = 14;
    constexpr std::uint32_t kInfoHeader = 40;
    const auto colors = static_cast<std::uint32_t>(paletteBgr0.size() / 4);
    const auto stride = (static_cast<std::uint32_t>(width) + 3U) & ~3U;
    const std::uint32_t pixelOffset = kFileHeader + kInfoHeader + 4 * colors;
    const std::uint32_t pixelBytes = stride * static_cast<std::uint32_t>(height);
    Bytes out;
    putText(out, "BM");
    put32(out, pixelOffset + pixelBytes);
    put32(out, 0);
    put32(out, pixelOffset);
    put32(out, kInfoHeader);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);
    put32(out, pixelBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, colors);
    put32(out, 0);
    out.insert(out.end(), paletteBgr0.begin(), paletteBgr0.end());
    for (std::int32_t row = 0; row < height; ++row) {
        for (std::uint32_t x = 0; x < stride; ++x) {
            out.push_back(x < static_cast<std::uint32_t>(width) ? fill : 0);
        }
    }
    return out;
}

bool bmpReaderMissing(const std::string& output) {
    return output.find("  could not open  Abort.") != std::string::npos;
}

}  // namespace zem::test
