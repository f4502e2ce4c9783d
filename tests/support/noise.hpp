// Repeatable pseudo-random values for tests, and the vector kernels a processor runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zem::test {

// The next value of a linear congruential sequence: the same values from a seed on
// every machine and run.
inline std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1103515245U + 12345U;
    return state;
}

// `count` bytes of the sequence from `seed` (each the top byte of a value).
inline std::vector<std::uint8_t> noise(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(nextRandom(seed) >> 24U);
    }
    return bytes;
}

// The kernels of `all` other than the scalar one that this processor runs.
template <typename Kernel, std::size_t N>
std::vector<Kernel> vectorKernels(const std::array<Kernel, N>& all, bool (*available)(Kernel)) {
    std::vector<Kernel> kernels;
    for (Kernel kernel : all) {
        if (kernel != Kernel::scalar && available(kernel)) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

}  // namespace zem::test
