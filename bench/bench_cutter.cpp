// The row encoder on sprite-like cells (a background index around opaque shapes):
// scan + run-coded rows, and plain rows, each against a memcpy of the cell bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/pattern_cutter.hpp"
#include "platform/binary_writer.hpp"

namespace {

// Cuts a generated sheet into 32 x 32 cells and times two ways of writing them, with a plain copy
// of the whole sheet as the floor. Each writing benchmark walks the 1024 cells row by row and
// passes a pointer to the cell's top-left pixel together with the sheet's width as the row stride,
// so no cell is copied out first. The writers send their output to /dev/null, which keeps disk
// speed out of the figures.
constexpr std::uint32_t kSheet = 1024;  // a 1024 x 1024 8-bit sheet
constexpr std::uint32_t kCell = 32;
constexpr std::uint8_t kBackground = 0;

std::vector<std::uint8_t> makeSheet() {
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(kSheet) * kSheet, kBackground);
    for (std::uint32_t y = 0; y < kSheet; ++y) {
        for (std::uint32_t x = 0; x < kSheet; ++x) {
            const std::uint32_t cx = x % kCell;
            const std::uint32_t cy = y % kCell;
            // The coordinates are unsigned, so the larger is always the minuend; a plain cx - 16
            // would wrap for cx below 16.
            const std::uint32_t dx = cx > 16 ? cx - 16 : 16 - cx;
            const std::uint32_t dy = cy > 16 ? cy - 16 : 16 - cy;
            // A disc around (16, 16). On its middle row 12 * 12 = 144 passes and 13 * 13 = 169
            // does not, so columns 4 to 28 are opaque.
            if (dx * dx + dy * dy < 150) {
                // The remainder is 0 to 199, so the value is 1 to 200 and never equals the
                // background index.
                sheet[static_cast<std::size_t>(y) * kSheet + x] = static_cast<std::uint8_t>(1 + (x ^ y) % 200);
            }
        }
    }
    return sheet;
}

zem::BinaryWriter nullWriter() {
    return zem::BinaryWriter(zem::File(std::fopen("/dev/null", "wb")));
}

void BM_MemcpyCells(benchmark::State& state) {
    const std::vector<std::uint8_t> sheet = makeSheet();
    std::vector<std::uint8_t> out(sheet.size());
    for (auto _ : state) {
        std::memcpy(out.data(), sheet.data(), sheet.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSheet * kSheet);
}
BENCHMARK(BM_MemcpyCells);

void BM_ScanAndWriteRunRows(benchmark::State& state) {
    const std::vector<std::uint8_t> sheet = makeSheet();
    // Room for 17 descriptors in each of 32 rows, 544 in all: 32 pixels hold at most 16 opaque
    // runs separated by background. The vector is reused for each cell.
    std::vector<zem::RunDescriptor> descriptors(kCell * (kCell / 2 + 1));
    zem::BinaryWriter out = nullWriter();
    for (auto _ : state) {
        for (std::uint32_t cy = 0; cy < kSheet; cy += kCell) {
            for (std::uint32_t cx = 0; cx < kSheet; cx += kCell) {
                const std::uint8_t* cell = sheet.data() + static_cast<std::size_t>(cy) * kSheet + cx;
                // The scan has to come first: the row writer takes both the line size it returns
                // and the descriptors it was given.
                const std::uint32_t linebytes =
                    zem::scanTransparentRuns(cell, kCell, kCell, kSheet, descriptors, kBackground, 8);
                zem::writeRunRows(cell, kCell, kCell, kSheet, linebytes, descriptors, out);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kSheet * kSheet);
}
BENCHMARK(BM_ScanAndWriteRunRows);

void BM_WritePlainRows(benchmark::State& state) {
    const std::vector<std::uint8_t> sheet = makeSheet();
    zem::BinaryWriter out = nullWriter();
    // Rounds the width up to a multiple of 4 and adds 4 more: (32 + 7) & ~3 = 36.
    constexpr std::uint32_t kPlainLinebytes = (kCell + 7) & ~3U;
    for (auto _ : state) {
        for (std::uint32_t cy = 0; cy < kSheet; cy += kCell) {
            for (std::uint32_t cx = 0; cx < kSheet; cx += kCell) {
                const std::uint8_t* cell = sheet.data() + static_cast<std::size_t>(cy) * kSheet + cx;
                zem::writePlainRows(cell, kCell, kCell, kSheet, kPlainLinebytes, out);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kSheet * kSheet);
}
BENCHMARK(BM_WritePlainRows);

}  // namespace
