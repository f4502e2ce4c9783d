// Dither throughput over whole image rows, with a memcpy of the same bytes as the
// baseline: the ratio of the two is the figure that matters. The per-pixel functions
// run in a row loop of their own; the row functions are what the BMP reader calls for
// a true-color row at zoom 1.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "readers/dither.hpp"

namespace {

// Generates one block of 4096 x 64 three-byte pixels and runs it through a copy, two per-pixel
// dither functions and their two row counterparts. Each benchmark rebuilds the block from the same
// seed before its timed loop, so they all see identical input. Each also reports the same counts,
// 262144 pixels and 786432 input bytes per iteration, whatever the size of its output, which is
// what makes the byte rates comparable.
constexpr int kWidth = 4096;
constexpr int kRows = 64;

std::vector<std::uint8_t> makeRgbRows() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kRows * 3);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        state = state * 1103515245U + 12345U;
        // i / 3 % kWidth is the pixel's column, so its three bytes share one ramp value from 0 to
        // 255, and the generator's top four bits add 0 to 15 to each byte separately. Sums above
        // 255 wrap: column 4095 gives 255, and noise of 3 turns that into 2.
        rgb[i] = static_cast<std::uint8_t>((i / 3 % kWidth) / 16 + (state >> 28));
    }
    return rgb;
}

void BM_MemcpyRgbRows(benchmark::State& state) {
    const std::vector<std::uint8_t> rgb = makeRgbRows();
    std::vector<std::uint8_t> out(rgb.size());
    for (auto _ : state) {
        std::memcpy(out.data(), rgb.data(), rgb.size());
        benchmark::DoNotOptimize(out.data());
        // Together with DoNotOptimize on the pointer, this makes the compiler treat the buffer as
        // read, so the writes of an iteration cannot be dropped as dead.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rgb.size()));
}
BENCHMARK(BM_MemcpyRgbRows);

void BM_DitherToHalftone(benchmark::State& state) {
    const std::vector<std::uint8_t> rgb = makeRgbRows();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kRows);
    for (auto _ : state) {
        const std::uint8_t* p = rgb.data();
        std::uint8_t* o = out.data();
        for (int y = 0; y < kRows; ++y) {
            // Pixels are stored as in a BMP row, blue first, so the bytes are passed in reverse
            // order. The pattern position is the coordinate modulo 8: column 13 uses 5.
            for (int x = 0; x < kWidth; ++x, p += 3) {
                *o++ =
                    zem::ditherToHalftone(p[2], p[1], p[0], static_cast<unsigned>(x & 7), static_cast<unsigned>(y & 7));
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rgb.size()));
}
BENCHMARK(BM_DitherToHalftone);

void BM_DitherTo16(benchmark::State& state) {
    const std::vector<std::uint8_t> rgb = makeRgbRows();
    std::vector<std::uint16_t> out(static_cast<std::size_t>(kWidth) * kRows);
    for (auto _ : state) {
        const std::uint8_t* p = rgb.data();
        std::uint16_t* o = out.data();
        for (int y = 0; y < kRows; ++y) {
            // Here the pattern position is taken modulo 4, not 8: column 13 uses 1.
            for (int x = 0; x < kWidth; ++x, p += 3) {
                *o++ = zem::ditherTo16(p[2], p[1], p[0], static_cast<unsigned>(x & 3), static_cast<unsigned>(y & 3));
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rgb.size()));
}
BENCHMARK(BM_DitherTo16);

void BM_DitherRowToHalftone(benchmark::State& state) {
    const std::vector<std::uint8_t> rgb = makeRgbRows();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kRows);
    for (auto _ : state) {
        for (int y = 0; y < kRows; ++y) {
            // Offset of the row in pixels; the input advances by three bytes for each and the
            // output by one.
            const std::size_t row = static_cast<std::size_t>(y) * kWidth;
            zem::ditherRowToHalftone(rgb.data() + 3 * row, kWidth, nullptr, static_cast<unsigned>(y & 7),
                                     out.data() + row);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rgb.size()));
}
BENCHMARK(BM_DitherRowToHalftone);

void BM_DitherRowTo16(benchmark::State& state) {
    const std::vector<std::uint8_t> rgb = makeRgbRows();
    // The row function writes 16-bit pixels into a byte buffer, hence the doubled size here and
    // the doubled row offset in the call, where BM_DitherTo16 uses 16-bit elements.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kRows * 2);
    for (auto _ : state) {
        for (int y = 0; y < kRows; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * kWidth;
            zem::ditherRowTo16(rgb.data() + 3 * row, kWidth, nullptr, static_cast<unsigned>(y & 3),
                               out.data() + 2 * row);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rgb.size()));
}
BENCHMARK(BM_DitherRowTo16);

}  // namespace
