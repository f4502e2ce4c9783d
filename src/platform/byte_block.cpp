#include "platform/byte_block.hpp"

#include <new>

#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zem {

namespace {

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Smaller blocks come from the ordinary heap.
constexpr std::size_t kSmallestMapped = 2 * kHugePage;

// Maps `size` bytes starting on a huge-page boundary and asks for huge pages over the
// whole ones among them (a partial last one would count in full). Returns the start,
// or null when the mapping fails; `mapping` and `length` receive what to unmap.
std::uint8_t* mapAligned(std::size_t size, void*& mapping, std::size_t& length) {
    if (size > static_cast<std::size_t>(-1) - kHugePage) {
        return nullptr;
    }
    length = size + kHugePage;
    mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        mapping = nullptr;
        return nullptr;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t start = (address + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    const std::size_t wholePages = size & ~(kHugePage - 1);
    // Only advice: without huge pages the block works the same, just faults more often.
    (void)madvise(reinterpret_cast<void*>(start), wholePages, MADV_HUGEPAGE);
    return reinterpret_cast<std::uint8_t*>(start);
}
#endif

}  // namespace

std::uint64_t physicalMemoryBytes() {
#if defined(__linux__)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
#endif
    return std::numeric_limits<std::uint64_t>::max();
}

ByteBlock::ByteBlock(std::size_t size) : size_(size) {
#if defined(__linux__)
    if (size >= kSmallestMapped) {
        // When the host refuses the mapping, the heap cannot do better.
        bytes_ = mapAligned(size, mapping_, mappingLength_);
        if (bytes_ == nullptr) {
            size_ = 0;
            throw std::bad_alloc();
        }
        return;
    }
#endif
    bytes_ = new std::uint8_t[size];
}

void ByteBlock::release() noexcept {
#if defined(__linux__)
    if (mapping_ != nullptr) {
        munmap(mapping_, mappingLength_);
    } else {
        delete[] bytes_;
    }
#else
    delete[] bytes_;
#endif
    bytes_ = nullptr;
    size_ = 0;
    mapping_ = nullptr;
    mappingLength_ = 0;
}

}  // namespace zem
