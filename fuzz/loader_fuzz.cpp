// libFuzzer harness for the archive loader: opens the input as an archive held in memory
// and, when it opens, decodes every pattern into exactly sized buffers. The same bytes
// read from a file, as the checks reach them, must give the same outcome in the same
// words; with a budget below their size, that outcome or ZEM_E_TOO_LARGE. Opened again
// through the calls with options and an allocator of the harness, which fails one of its
// requests for most inputs: the outcome is the same or ZEM_E_NO_MEMORY, and every block
// comes back to it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "fuzz_support.hpp"
#include "zem_loader.h"

namespace {

// Patterns whose decoded size exceeds this are skipped: a row of transparent pixels takes
// 4 bytes in the archive but width x bytes per pixel once decoded.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 20;

void decodeEveryPattern(const ZemArchive* archive) {
    const std::uint32_t count = zemPatternCount(archive);
    for (std::uint32_t k = 0; k < count; ++k) {
        ZemPatternInfo info{};
        if (zemPatternInfo(archive, k, &info) != ZEM_OK) {
            __builtin_trap();
        }
        const std::uint64_t pixelCount = zemMaskBufferSize(archive, k);
        if (pixelCount > kMaxDecodedPixels) {
            continue;
        }
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(zemPixelBufferSize(archive, k)));
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(pixelCount));
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixelCount) * 4U);
        // An archive that opened must decode: any failure here is a loader fault.
        if (zemDecodePattern(archive, k, pixels.data(), pixels.size(), mask.data(), mask.size()) != ZEM_OK ||
            zemDecodeRgba(archive, k, rgba.data(), rgba.size()) != ZEM_OK) {
            __builtin_trap();
        }
    }
}

// The file read within `budget` bytes against the outcome of the bytes in memory.
void compareWithFile(const std::string& path, std::uint64_t budget, std::size_t size, ZemError code,
                     const ZemDiagnostic& expected) {
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    const ZemError fromFile = zemOpenFileWithin(path.c_str(), budget, &archive, &diagnostic);
    const bool sameOutcome = fromFile == code && std::strcmp(diagnostic.text, expected.text) == 0;
    if (!sameOutcome && (budget >= size || fromFile != ZEM_E_TOO_LARGE)) {
        __builtin_trap();
    }
    if ((fromFile == ZEM_OK) != (archive != nullptr)) {
        __builtin_trap();
    }
    zemClose(archive);
}

// Hands out blocks from malloc, knows each one's size, and fails its `failAt`-th
// request (from 1; 0: none).
struct FailingAllocator {
    std::map<void*, std::size_t> live;
    std::size_t requests = 0;
    std::size_t failAt = 0;
    bool failed = false;
    bool failedShrink = false;
    ZemAllocator table{allocate, reallocate, release, this};

    bool failsNow() {
        failed = ++requests == failAt;
        return failed;
    }
    void expectOwn(void* block, std::size_t size) const {
        const auto found = live.find(block);
        if (found == live.end() || found->second != size) {
            __builtin_trap();
        }
    }
    static void* allocate(void* user, std::size_t size) {
        auto* self = static_cast<FailingAllocator*>(user);
        if (size == 0 || self->failsNow()) {
            return nullptr;
        }
        void* block = std::malloc(size);
        self->live[block] = size;
        return block;
    }
    static void* reallocate(void* user, void* block, std::size_t oldSize, std::size_t newSize) {
        auto* self = static_cast<FailingAllocator*>(user);
        self->expectOwn(block, oldSize);
        if (newSize == 0 || self->failsNow()) {
            self->failedShrink = self->failed && newSize < oldSize;
            return nullptr;
        }
        void* moved = std::realloc(block, newSize);
        if (moved != nullptr) {
            self->live.erase(block);
            self->live[moved] = newSize;
        }
        return moved;
    }
    static void release(void* user, void* block, std::size_t size) {
        auto* self = static_cast<FailingAllocator*>(user);
        self->expectOwn(block, size);
        self->live.erase(block);
        std::free(block);
    }
};

// The bytes opened with options (from memory or the file) through an allocator that fails
// request `failAt`, against the outcome of the plain call.
void compareWithAllocator(const std::uint8_t* data, std::size_t size, const std::string* path, std::size_t failAt,
                          ZemError code, const ZemDiagnostic& expected) {
    FailingAllocator allocator;
    allocator.failAt = failAt;
    ZemOpenOptions options = ZEM_OPEN_OPTIONS_INIT;
    options.allocator = &allocator.table;
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    const ZemError got = path != nullptr ? zemOpenFileEx(path->c_str(), &options, &archive, &diagnostic)
                                         : zemOpenMemoryEx(data, size, &options, &archive, &diagnostic);
    const bool sameOutcome = got == code && std::strcmp(diagnostic.text, expected.text) == 0;
    const bool ranOutOfMemory = allocator.requests >= failAt && failAt > 0 && !allocator.failedShrink;
    if (!(ranOutOfMemory ? got == ZEM_E_NO_MEMORY : sameOutcome)) {
        __builtin_trap();
    }
    if ((got == ZEM_OK) != (archive != nullptr)) {
        __builtin_trap();
    }
    if (got == ZEM_OK) {
        decodeEveryPattern(archive);
    }
    zemClose(archive);
    if (!allocator.live.empty()) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZemArchive* archive = nullptr;
    ZemDiagnostic diagnostic{};
    const ZemError code = zemOpenMemory(data, size, &archive, &diagnostic);
    if (code == ZEM_OK) {
        decodeEveryPattern(archive);
    }
    zemClose(archive);
    const std::string path = zem::fuzz::writeScratchFile(".ZEM", data, size);
    compareWithFile(path, size, size, code, diagnostic);
    compareWithFile(path, size / 2, size, code, diagnostic);
    // Request 0 fails none; 1 and 2 are the archive and its index, later ones the file's block.
    const std::size_t failAt = size % 6;
    compareWithAllocator(data, size, nullptr, failAt, code, diagnostic);
    compareWithAllocator(data, size, &path, failAt, code, diagnostic);
    std::remove(path.c_str());
    return 0;
}
