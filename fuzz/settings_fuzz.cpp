// Fuzzes a whole run, warnings included: the input is the settings file, over a fixed
// folder holding a few small valid images (an 8-bit and a 24-bit BMP and a BFNT+ font)
// that the statements can name as a.bmp, b.bmp, f.fnt and "c d$#:.bmp". The run writes
// into an output folder and a dependency file, so the paths the statements name reach
// its escaping; with -W the statements' warnings are looked at too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "platform/text_writer.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A small uncompressed BMP: 8-bit with a 4-color palette, or 24-bit.
Bytes makeBmp(int width, int height, int bits) {
    const std::uint32_t stride = ((static_cast<std::uint32_t>(width * bits) + 31) / 32) * 4;
    const std::uint32_t colors = bits == 8 ? 4 : 0;
    const std::uint32_t offset = 14 + 40 + 4 * colors;
    Bytes out = {'B', 'M'};
    put32(out, offset + stride * static_cast<std::uint32_t>(height));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bits));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, colors);
    put32(out, 0);
    const std::uint8_t palette[16] = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 40, 200, 90, 0};
    out.insert(out.end(), palette, palette + 4 * colors);
    for (int y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < stride; ++x) {
            out.push_back(static_cast<std::uint8_t>(bits == 8 ? (x + static_cast<std::uint32_t>(y)) % 4
                                                              : (x * 37 + static_cast<std::uint32_t>(y) * 11)));
        }
    }
    return out;
}

// A 2-color BFNT+ font of three 8 x 4 characters with no palette.
Bytes makeFont() {
    Bytes out = {'B', 'F', 'N', 'T', 0x1A, 0x00, 0, 0};
    put16(out, 8);
    put16(out, 4);
    put16(out, 65);
    put16(out, 67);
    out.resize(32, 0);
    for (int i = 0; i < 12; ++i) {
        out.push_back(static_cast<std::uint8_t>(0x5A ^ i));
    }
    return out;
}

void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::temp_directory_path() / ("zem_fuzz_run_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        writeFile(d / "a.bmp", makeBmp(16, 8, 8));
        writeFile(d / "b.bmp", makeBmp(9, 5, 24));
        writeFile(d / "f.fnt", makeFont());
        writeFile(d / "c d$#:.bmp", makeBmp(4, 4, 8));
        std::filesystem::create_directories(d / "out");
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path settings = folder() / "set.txt";
    writeFile(settings, Bytes(data, data + size));
    std::string consoleText;
    zem::TextWriter console(&consoleText);
    // Enlargements are limited like in the reader harnesses (64 MiB images).
    zem::RunLimits limits;
    limits.memoryBudget = std::uint64_t{64} << 20;
    // The outputs go to a folder of their own, and the dependency file takes whatever
    // paths the statements name. The warnings change no output.
    const std::string outputs = (folder() / "out").string();
    std::string warningText;
    zem::TextWriter warnings(&warningText);
    zem::runZem(
        {"-v0", "-W", "--messages=en", "--output-dir", outputs, "--depfile", outputs + "/set.d", settings.string()},
        console, limits, &warnings);
    return 0;
}
