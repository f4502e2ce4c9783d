// The remap's passes: whole vectors of each row through the kernel the processor
// runs, the rest of the row (and every row on other processors) one byte at a time.
#include "archive/byte_map.hpp"

#include "archive/byte_map_kernels.hpp"
#include "platform/cpu_features.hpp"

namespace zem {

namespace {

// Pixels per step of the scalar loops, unrolled so that the loop itself costs little
// next to the one load and store per pixel.
constexpr std::uint32_t kUnroll = 8;

void markRowScalar(const std::uint8_t* pixel, std::uint32_t from, std::uint32_t width, std::array<bool, 256>& used) {
    std::uint32_t x = from;
    for (; x + kUnroll <= width; x += kUnroll) {
        const std::uint8_t* p = pixel + x;
        used[p[0]] = true;
        used[p[1]] = true;
        used[p[2]] = true;
        used[p[3]] = true;
        used[p[4]] = true;
        used[p[5]] = true;
        used[p[6]] = true;
        used[p[7]] = true;
    }
    for (; x < width; ++x) {
        used[pixel[x]] = true;
    }
}

void mapRowScalar(std::uint8_t* pixel, std::uint32_t from, std::uint32_t width,
                  const std::array<std::uint8_t, 256>& map) {
    std::uint32_t x = from;
    for (; x + kUnroll <= width; x += kUnroll) {
        std::uint8_t* p = pixel + x;
        const std::array<std::uint8_t, kUnroll> mapped{map[p[0]], map[p[1]], map[p[2]], map[p[3]],
                                                       map[p[4]], map[p[5]], map[p[6]], map[p[7]]};
        for (std::uint32_t k = 0; k < kUnroll; ++k) {
            p[k] = mapped[k];
        }
    }
    for (; x < width; ++x) {
        pixel[x] = map[pixel[x]];
    }
}

// The vector kernel's bit set from the flags and back.
std::array<std::uint8_t, byte_map_kernels::kSeenBytes> seenBits(const std::array<bool, 256>& used) {
    std::array<std::uint8_t, byte_map_kernels::kSeenBytes> seen{};
    for (unsigned value = 0; value < used.size(); ++value) {
        if (used[value]) {
            seen[value >> 3U] = static_cast<std::uint8_t>(seen[value >> 3U] | (1U << (value & 7U)));
        }
    }
    return seen;
}

void addSeen(const std::array<std::uint8_t, byte_map_kernels::kSeenBytes>& seen, std::array<bool, 256>& used) {
    for (unsigned value = 0; value < used.size(); ++value) {
        used[value] = used[value] || ((seen[value >> 3U] >> (value & 7U)) & 1U) != 0;
    }
}

}  // namespace

bool byteKernelAvailable(ByteKernel kernel) {
    if (kernel == ByteKernel::scalar) {
        return true;
    }
    // Built when the kernel file was compiled for its set: a probe answers with the
    // bytes it did.
    std::array<std::uint8_t, 32> probe{};
    std::array<std::uint8_t, byte_map_kernels::kSeenBytes> seen{};
    return cpuHasAvx2() && byte_map_kernels::markSeenAvx2(probe.data(), probe.size(), seen.data()) > 0;
}

const char* byteKernelName(ByteKernel kernel) {
    return kernel == ByteKernel::avx2 ? "avx2" : "scalar";
}

void markUsedBytesWith(ByteKernel kernel, const ImageRows& rows, std::array<bool, 256>& used) {
    if (kernel == ByteKernel::scalar) {
        for (std::uint32_t y = 0; y < rows.height; ++y) {
            markRowScalar(rows.row(y), 0, rows.width, used);
        }
        return;
    }
    auto seen = seenBits(used);
    for (std::uint32_t y = 0; y < rows.height; ++y) {
        const std::uint8_t* row = rows.row(y);
        const auto done = static_cast<std::uint32_t>(byte_map_kernels::markSeenAvx2(row, rows.width, seen.data()));
        markRowScalar(row, done, rows.width, used);
    }
    addSeen(seen, used);
}

void mapBytesWith(ByteKernel kernel, const ImageRows& rows, const std::array<std::uint8_t, 256>& map,
                  std::uint8_t highest) {
    for (std::uint32_t y = 0; y < rows.height; ++y) {
        std::uint8_t* row = rows.row(y);
        const std::uint32_t done =
            kernel == ByteKernel::avx2
                ? static_cast<std::uint32_t>(byte_map_kernels::mapRowAvx2(row, rows.width, map.data(), highest))
                : 0;
        mapRowScalar(row, done, rows.width, map);
    }
}

namespace {
ByteKernel fastestByteKernel() {
    static const ByteKernel fastest = byteKernelAvailable(ByteKernel::avx2) ? ByteKernel::avx2 : ByteKernel::scalar;
    return fastest;
}
}  // namespace

void markUsedBytes(const ImageRows& rows, std::array<bool, 256>& used) {
    markUsedBytesWith(fastestByteKernel(), rows, used);
}

void mapBytes(const ImageRows& rows, const std::array<std::uint8_t, 256>& map, std::uint8_t highest) {
    mapBytesWith(fastestByteKernel(), rows, map, highest);
}

}  // namespace zem
