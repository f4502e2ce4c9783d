// registerColor against a full registry: new colors (a nearest-color search each) and
// colors it already holds (exact matches), with a memcpy of the colors' bytes as the
// baseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "palette/color_registry.hpp"

namespace {

constexpr int kColors = 4096;

// A registry whose 256 indices are all handed out.
zem::ColorRegistry fullRegistry() {
    zem::ColorRegistry registry;
    registry.buildPaletteImage();
    registry.blankReservedColors();
    for (int i = 0; registry.count() < zem::ColorRegistry::kIndexedSlots; ++i) {
        registry.registerColor(i & 255, (i >> 8) & 255, 77, 0);
    }
    return registry;
}

std::vector<std::uint8_t> colors() {
    std::vector<std::uint8_t> rgb(kColors * 3);
    std::uint32_t state = 7;
    for (auto& c : rgb) {
        state = state * 1664525U + 1013904223U;
        c = static_cast<std::uint8_t>(state >> 24);
    }
    return rgb;
}

void BM_MemcpyColors(benchmark::State& state) {
    const std::vector<std::uint8_t> rgb = colors();
    std::vector<std::uint8_t> out(rgb.size());
    for (auto _ : state) {
        std::memcpy(out.data(), rgb.data(), rgb.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kColors);
}
BENCHMARK(BM_MemcpyColors);

void BM_RegisterColorFullRegistry(benchmark::State& state) {
    const std::vector<std::uint8_t> rgb = colors();
    for (auto _ : state) {
        state.PauseTiming();
        zem::ColorRegistry registry = fullRegistry();
        state.ResumeTiming();
        for (int i = 0; i < kColors; ++i) {
            benchmark::DoNotOptimize(registry.registerColor(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kColors);
}
BENCHMARK(BM_RegisterColorFullRegistry);

// Colors the full registry already holds: every call ends in the exact-match search.
void BM_RegisterKnownColorFullRegistry(benchmark::State& state) {
    zem::ColorRegistry registry = fullRegistry();
    std::vector<std::uint8_t> rgb;
    for (int slot = 0; slot < zem::ColorRegistry::kIndexedSlots; ++slot) {
        const zem::ColorSlot& s = registry.slot(slot);
        rgb.insert(rgb.end(), {s.red, s.green, s.blue});
    }
    const std::size_t known = rgb.size() / 3;
    for (auto _ : state) {
        for (int i = 0; i < kColors; ++i) {
            const std::size_t k = static_cast<std::size_t>(i) % known;
            benchmark::DoNotOptimize(registry.registerColor(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kColors);
}
BENCHMARK(BM_RegisterKnownColorFullRegistry);

}  // namespace
