/*
 * Takes blocks of kSmallestMappedBlock bytes or more from a host mapping and smaller ones from the
 * heap.
 */
#include "platform/byte_block.hpp"

#include <new>

namespace zem {

std::uint64_t physicalMemoryBytes() {
    return hostPhysicalMemoryBytes();
}

ByteBlock::ByteBlock(std::size_t size) : size_(size) {
    if (size >= kSmallestMappedBlock) {
        // When the host refuses the mapping, the heap cannot do better.
        mapping_ = mapHostBlock(size);
        if (mapping_.start == nullptr) {
            size_ = 0;
            throw std::bad_alloc();
        }
        bytes_ = mapping_.start;
        return;
    }
    bytes_ = new std::uint8_t[size];
}

void ByteBlock::release() noexcept {
    // The mapping's base tells which way the bytes were obtained. An empty or moved-from block
    // reaches delete[] with null, which does nothing.
    if (mapping_.base != nullptr) {
        unmapHostBlock(mapping_);
    } else {
        delete[] bytes_;
    }
    bytes_ = nullptr;
    size_ = 0;
    mapping_ = HostMapping{};
}

}  // namespace zem
