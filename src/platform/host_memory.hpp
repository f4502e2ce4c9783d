// Memory from the host: its physical size and blocks mapped on their own.
//
// Each host has one form of these (posix/host_memory.cpp, windows/host_memory.cpp);
// ByteBlock and the run's memory budget use only this interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zem {

// Blocks of at least this many bytes are mapped on their own; smaller ones come from
// the ordinary heap.
inline constexpr std::size_t kSmallestMappedBlock = std::size_t{4} << 20;

// A block mapped on its own: `start` is where its bytes begin; `base` and `length` are
// what to hand back to the host.
struct HostMapping {
    std::uint8_t* start = nullptr;
    void* base = nullptr;
    std::size_t length = 0;
};

// Bytes of physical memory on this host. Unknown: the largest size.
std::uint64_t hostPhysicalMemoryBytes();

// Maps `size` uninitialised-to-the-caller bytes; a mapping with a null start when the
// host refuses.
HostMapping mapHostBlock(std::size_t size);

// Returns a mapping made by mapHostBlock.
void unmapHostBlock(const HostMapping& mapping) noexcept;

}  // namespace zem
