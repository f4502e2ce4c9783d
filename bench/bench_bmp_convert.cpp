// The converting reader's row fill: a 24-bit BMP dithered to the halftone palette and
// to 16 bits at zoom 1 and 2, against reading and copying the same file's bytes. Items
// are output pixels (four times the file's at zoom 2).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "readers/bmp_reader.hpp"
#include "settings/image_params.hpp"

namespace {

// Builds a synthetic BMP in memory, writes it to /tmp on first use, and hands its path to two
// benchmarks. The baseline reads the file whole and copies what it got; the other opens the file
// afresh in each iteration and runs the decoder on it. Because both work on the same file and open
// it inside the loop, their times can be set side by side.
constexpr std::uint32_t kSide = 1024;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

const std::string& bmpPath() {
    static const std::string path = [] {
        std::string p = "/tmp/zem_bench_" + std::to_string(kSide) + ".bmp";
        std::vector<std::uint8_t> out = {'B', 'M'};
        // BMP rows are padded to a multiple of 4 bytes. 1024 * 3 = 3072 already is one, so no
        // padding is written below; a kSide that is not a multiple of 4 would need some.
        const std::uint32_t stride = kSide * 3;
        put32(out, 54 + stride * kSide);
        put32(out, 0);
        put32(out, 54);
        for (std::uint32_t v : {40U, kSide, kSide}) {
            put32(out, v);
        }
        put16(out, 1);
        put16(out, 24);
        for (int i = 0; i < 6; ++i) {
            put32(out, 0);
        }
        std::uint32_t state = 99;
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < stride; ++x) {
                state = state * 1103515245U + 12345U;
                // x counts bytes, not pixels, so the ramp rises by one every 8 bytes, and the
                // generator's top three bits add 0 to 7. The ramp alone reaches (3071 + 1023) / 8
                // = 511, so the cast wraps it.
                out.push_back(static_cast<std::uint8_t>((x + y) / 8 + (state >> 29)));
            }
        }
        std::FILE* f = std::fopen(p.c_str(), "wb");
        // Buffered bytes may reach the file only at fclose, so its result counts as much as
        // fwrite's.
        if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", p.c_str());
            std::exit(1);
        }
        return p;
    }();
    return path;
}

void BM_ReadAndCopyFile(benchmark::State& state) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kSide) * kSide * 3 + 54);
    std::vector<std::uint8_t> copy(buffer.size());
    for (auto _ : state) {
        std::FILE* f = std::fopen(bmpPath().c_str(), "rb");
        if (f == nullptr) {
            state.SkipWithError("cannot open the input");
            break;
        }
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        std::memcpy(copy.data(), buffer.data(), got);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ReadAndCopyFile);

void BM_ConvertTrueColor(benchmark::State& state) {
    const auto zoom = static_cast<std::uint32_t>(state.range(0));
    const auto depth = static_cast<std::int32_t>(state.range(1));
    zem::ReaderMemory memory;
    zem::ImageParams params;
    params.geometry.cellWidth = 32;
    params.geometry.cellHeight = 32;
    params.halftone = true;
    params.zoom = zoom;
    params.bitsPerPixel = depth;
    for (auto _ : state) {
        zem::File file = zem::File::openRead(bmpPath());
        zem::DecodedImage image;
        if (!file || !zem::decodeBmp(file, params, memory, image)) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("the load failed");
            break;
        }
        benchmark::DoNotOptimize(image.block.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide * zoom * zoom);
}
// The order of the lists fixes the meaning of range(0) and range(1): zoom first, then depth, four
// runs in all.
BENCHMARK(BM_ConvertTrueColor)->ArgNames({"zoom", "depth"})->ArgsProduct({{1, 2}, {8, 16}});

}  // namespace
