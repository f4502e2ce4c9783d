// The loader's memory from the caller: every allocation of an archive goes through the
// allocator of its options, every block comes back to it, and a failure at any one
// allocation ends the opening cleanly. The loader is built into this program once more,
// its calls of the C library's allocation functions counted (counted_malloc.h).
#define ZEM_COUNTED_MALLOC_DEFINITIONS
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "loader_allocation/counted_malloc.h"
#include "support/archive_builder.hpp"
#include "support/test_support.hpp"
#include "zem_loader.h"

using namespace zem::test;

extern "C" {
unsigned long zemCountedCalls = 0;

void* zemCountedMalloc(size_t size) {
    ++zemCountedCalls;
    return std::malloc(size);
}
void* zemCountedCalloc(size_t count, size_t size) {
    ++zemCountedCalls;
    return std::calloc(count, size);
}
void* zemCountedRealloc(void* block, size_t size) {
    ++zemCountedCalls;
    return std::realloc(block, size);
}
void zemCountedFree(void* block) {
    ++zemCountedCalls;
    std::free(block);
}
}

namespace {

// An allocator that knows every block it handed out and its size, and fails its
// `failAt`-th request (counting from 1; 0: none).
struct CountingAllocator {
    std::map<void*, std::size_t> live;
    std::size_t requests = 0;
    std::size_t failAt = 0;
    bool failedShrink = false;  // the failed request asked a block to shrink
    bool wrongSize = false;     // a block came back with a size other than its own
    bool foreignBlock = false;  // a block came back that this allocator never handed out
    ZemAllocator table{};

    explicit CountingAllocator(bool withReallocate) {
        table.allocate = allocate;
        table.reallocate = withReallocate ? reallocate : nullptr;
        table.release = release;
        table.user = this;
    }

    bool failsNow() { return ++requests == failAt; }

    void checkOwnSize(void* block, std::size_t size) {
        const auto found = live.find(block);
        if (found == live.end()) {
            foreignBlock = true;
        } else if (found->second != size) {
            wrongSize = true;
        }
    }

    static void* allocate(void* user, std::size_t size) {
        auto* self = static_cast<CountingAllocator*>(user);
        if (self->failsNow()) {
            return nullptr;
        }
        void* block = std::malloc(size);
        self->live[block] = size;
        return block;
    }

    static void* reallocate(void* user, void* block, std::size_t oldSize, std::size_t newSize) {
        auto* self = static_cast<CountingAllocator*>(user);
        self->checkOwnSize(block, oldSize);
        if (self->failsNow()) {
            self->failedShrink = newSize < oldSize;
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
        auto* self = static_cast<CountingAllocator*>(user);
        self->checkOwnSize(block, size);
        self->live.erase(block);
        std::free(block);
    }
};

Bytes workedArchive() {
    return buildArchive({workedRunCodedRecord(), workedShortRecord()}, zeroPalette());
}

// Three opaque 8-bit patterns of 200 x 200: more than the first 64 KiB block of a file.
Bytes largeArchive() {
    PatternPixels p;
    p.width = 200;
    p.height = 200;
    p.pixels.assign(200U * 200U, 7);
    p.opaque.assign(200U * 200U, 1);
    const Bytes record = encodeRecord(p);
    return buildArchive({record, record, record}, zeroPalette());
}

Bytes truncatedArchive() {
    Bytes bytes = workedArchive();
    bytes.resize(bytes.size() - 3);
    return bytes;
}

struct AllocationCase {
    const char* name;
    Bytes (*archive)();
    bool fromFile;
    bool withReallocate;
};

std::ostream& operator<<(std::ostream& out, const AllocationCase& c) {
    return out << c.name;
}

// One opening of the case's archive through `allocator`; decodes every pattern of an
// archive that opened, then closes it.
struct Outcome {
    ZemError code = ZEM_E_ARGUMENT;
    bool handle = false;
    ZemDiagnostic diagnostic{};
};

Outcome openAndUse(const AllocationCase& c, const Bytes& bytes, const std::string& path,
                   const ZemAllocator* allocator) {
    ZemOpenOptions options = ZEM_OPEN_OPTIONS_INIT;
    options.allocator = allocator;
    Outcome out;
    ZemArchive* archive = nullptr;
    out.code = c.fromFile ? zemOpenFileEx(path.c_str(), &options, &archive, &out.diagnostic)
                          : zemOpenMemoryEx(bytes.data(), bytes.size(), &options, &archive, &out.diagnostic);
    out.handle = archive != nullptr;
    for (std::uint32_t k = 0; k < zemPatternCount(archive); ++k) {
        Bytes rgba(static_cast<std::size_t>(zemMaskBufferSize(archive, k)) * 4U);
        EXPECT_EQ(zemDecodeRgba(archive, k, rgba.data(), rgba.size()), ZEM_OK);
    }
    zemClose(archive);
    return out;
}

class LoaderAllocation : public ::testing::TestWithParam<AllocationCase> {
protected:
    void SetUp() override {
        bytes_ = GetParam().archive();
        path_ = (dir_ / "a.ZEM").string();
        writeBytes(path_, bytes_);
    }
    TempDir dir_;
    Bytes bytes_;
    std::string path_;
};

const AllocationCase kAllocationCases[] = {
    {"Memory", workedArchive, false, true},
    {"MemoryWithoutReallocate", workedArchive, false, false},
    {"MemoryBroken", truncatedArchive, false, true},
    {"File", workedArchive, true, true},
    {"FileBroken", truncatedArchive, true, true},
    {"FileOfSeveralBlocks", largeArchive, true, true},
    {"FileOfSeveralBlocksWithoutReallocate", largeArchive, true, false},
};

}  // namespace

TEST_P(LoaderAllocation, EveryBlockComesFromTheAllocatorAndGoesBack) {
    const AllocationCase& c = GetParam();
    CountingAllocator allocator(c.withReallocate);
    const unsigned long standardCallsBefore = zemCountedCalls;
    const Outcome out = openAndUse(c, bytes_, path_, &allocator.table);
    EXPECT_EQ(zemCountedCalls, standardCallsBefore) << "the loader called malloc, realloc or free itself";
    EXPECT_GT(allocator.requests, 0U);
    EXPECT_TRUE(allocator.live.empty()) << allocator.live.size() << " blocks never released";
    EXPECT_FALSE(allocator.wrongSize);
    EXPECT_FALSE(allocator.foreignBlock);
    EXPECT_EQ(out.handle, out.code == ZEM_OK);
}

TEST_P(LoaderAllocation, WithoutAnAllocatorTheStandardFunctionsServe) {
    const unsigned long standardCallsBefore = zemCountedCalls;
    openAndUse(GetParam(), bytes_, path_, nullptr);
    EXPECT_GT(zemCountedCalls, standardCallsBefore);
}

TEST_P(LoaderAllocation, AFailureAtAnyAllocationEndsCleanly) {
    const AllocationCase& c = GetParam();
    CountingAllocator counting(c.withReallocate);
    const Outcome whole = openAndUse(c, bytes_, path_, &counting.table);
    ASSERT_GT(counting.requests, 0U);
    for (std::size_t n = 1; n <= counting.requests; ++n) {
        CountingAllocator failing(c.withReallocate);
        failing.failAt = n;
        const Outcome out = openAndUse(c, bytes_, path_, &failing.table);
        ASSERT_GE(failing.requests, n);
        // The last request of a file that opens shrinks its block (through allocate
        // when there is no reallocate).
        const bool shrinkFailed =
            failing.failedShrink || (c.fromFile && whole.code == ZEM_OK && n == counting.requests);
        if (shrinkFailed) {
            // Giving back the room the last doubling left is no more than a wish.
            EXPECT_EQ(out.code, whole.code) << "failing request " << n;
        } else {
            EXPECT_EQ(out.code, ZEM_E_NO_MEMORY) << "failing request " << n;
            EXPECT_EQ(out.diagnostic.code, ZEM_E_NO_MEMORY) << "failing request " << n;
            EXPECT_NE(out.diagnostic.text[0], '\0') << "failing request " << n;
        }
        EXPECT_EQ(out.handle, out.code == ZEM_OK) << "failing request " << n;
        EXPECT_TRUE(failing.live.empty()) << failing.live.size() << " blocks leaked failing request " << n;
        EXPECT_FALSE(failing.wrongSize) << "failing request " << n;
        EXPECT_FALSE(failing.foreignBlock) << "failing request " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Openings, LoaderAllocation, ::testing::ValuesIn(kAllocationCases),
                         [](const ::testing::TestParamInfo<AllocationCase>& info) { return info.param.name; });
