// Heap bytes that are not cleared when allocated, for buffers that their owner fills
// completely itself (an image block of tens of megabytes, say): clearing them first
// would only cost time.
//
// A large block is mapped on its own through the host's memory interface
// (host_memory.hpp), which on Linux backs it with 2 MiB pages where it can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/host_memory.hpp"

namespace zem {

// Bytes of physical memory on this host (the largest block worth trying to fill: a
// larger one could only be had by swapping or being killed). Unknown: the largest size.
std::uint64_t physicalMemoryBytes();

class ByteBlock {
public:
    ByteBlock() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit ByteBlock(std::size_t size);
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;
    ByteBlock(ByteBlock&& other) noexcept { take(other); }
    ByteBlock& operator=(ByteBlock&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~ByteBlock() { release(); }

    std::uint8_t* data() { return bytes_; }
    const std::uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }

    friend bool operator==(const ByteBlock& a, const ByteBlock& b) {
        return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.bytes_, b.bytes_, a.size_) == 0);
    }

private:
    void take(ByteBlock& other) noexcept {
        bytes_ = other.bytes_;
        size_ = other.size_;
        mapping_ = other.mapping_;
        other.bytes_ = nullptr;
        other.size_ = 0;
        other.mapping_ = HostMapping{};
    }
    void release() noexcept;

    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    HostMapping mapping_;  // set when the bytes live in a mapping of their own
};

}  // namespace zem
