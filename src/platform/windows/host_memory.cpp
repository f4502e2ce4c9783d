// Windows form of the host memory: GlobalMemoryStatusEx for the physical size,
// VirtualAlloc for large blocks (committed at once; pages arrive on first touch).
#include "platform/host_memory.hpp"

#include <windows.h>

#include <limits>

namespace zem {

std::uint64_t hostPhysicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) != 0 && status.ullTotalPhys > 0) {
        return status.ullTotalPhys;
    }
    return std::numeric_limits<std::uint64_t>::max();
}

HostMapping mapHostBlock(std::size_t size) {
    HostMapping mapping;
    void* base = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base == nullptr) {
        return mapping;
    }
    mapping.start = static_cast<std::uint8_t*>(base);
    mapping.base = base;
    mapping.length = size;
    return mapping;
}

void unmapHostBlock(const HostMapping& mapping) noexcept {
    if (mapping.base != nullptr) {
        VirtualFree(mapping.base, 0, MEM_RELEASE);
    }
}

}  // namespace zem
