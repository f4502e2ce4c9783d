#include "platform/byte_block.hpp"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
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

ByteBlock::ByteBlock(std::size_t size) : size_(size) {
#if defined(__linux__)
    if (size >= kSmallestMapped) {
        bytes_ = mapAligned(size, mapping_, mappingLength_);
        if (bytes_ != nullptr) {
            return;
        }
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
