// POSIX form of the host memory: sysconf for the physical size, mmap for large blocks
// (with 2 MiB pages where Linux offers them: filling a 16 MiB image through 4 KiB
// pages costs 4096 faults).
#include "platform/host_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <limits>

namespace zem {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

std::uint64_t hostPhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    return std::numeric_limits<std::uint64_t>::max();
}

// Maps `size` bytes starting on a huge-page boundary and asks for huge pages over the
// whole ones among them (a partial last one would count in full).
HostMapping mapHostBlock(std::size_t size) {
    HostMapping mapping;
    if (size > std::numeric_limits<std::size_t>::max() - kHugePage) {
        return mapping;
    }
    const std::size_t length = size + kHugePage;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        return mapping;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t start = (address + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the block works the same, just faults more often.
    (void)madvise(reinterpret_cast<void*>(start), size & ~(kHugePage - 1), MADV_HUGEPAGE);
#endif
    mapping.start = reinterpret_cast<std::uint8_t*>(start);
    mapping.base = base;
    mapping.length = length;
    return mapping;
}

void unmapHostBlock(const HostMapping& mapping) noexcept {
    if (mapping.base != nullptr) {
        munmap(mapping.base, mapping.length);
    }
}

}  // namespace zem
