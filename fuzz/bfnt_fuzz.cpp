// Fuzzes the BFNT+ reader: the file layer with fuzzed row windows, then the whole
// conversion. Byte 0 chooses the modes (bit 0 halftone, bit 1 raw indices, bits 2-3
// zoom 1-3); bytes 1-2 a row start and count. The rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "driver/image_pipeline.hpp"
#include "fuzz_support.hpp"
#include "readers/bfnt_reader.hpp"
#include "settings/image_params.hpp"

namespace {
constexpr std::size_t kModeBytes = 3;
constexpr int kMaxRowsRead = 4096;

void readRows(zem::fuzz::QuietRun& quiet, const std::string& path, int start, int count) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        return;
    }
    zem::BfntHandle image = zem::bfntOpen(stream, "rb");
    if (!image) {
        std::fclose(stream);
        return;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image->width()) + 1);
    for (int i = 0; i < kMaxRowsRead && !zem::bfntAtEnd(*image); ++i) {
        if (zem::bfntReadRow(*image, quiet.run.messages, row.data(), start, count) < 1) {
            break;
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kModeBytes) {
        return 0;
    }
    zem::fuzz::QuietRun quiet;
    const std::string path = zem::fuzz::writeScratchFile(".fnt", data + kModeBytes, size - kModeBytes);
    // A window into the row: start from -8 to 23, count from 0 to 31, clipped by the reader.
    readRows(quiet, path, static_cast<int>(data[1] & 0x1F) - 8, data[2] & 0x1F);

    zem::ImageParams& params = quiet.run.params;
    params.halftone = (data[0] & 1) != 0;
    params.rawIndex = (data[0] & 2) != 0;
    params.zoom = 1 + ((data[0] >> 2) & 3) % 3;
    quiet.run.messages.report(quiet.run.convert(path));
    return 0;
}
