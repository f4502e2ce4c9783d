// Inflating an Aseprite file's compressed pixels: see aseprite_cels.hpp.
#include "readers/aseprite_cels.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "platform/checked_math.hpp"
#include "platform/little_endian.hpp"

namespace zem::aseprite {

namespace {

// The greatest ratio of inflated to deflated bytes: one 258-byte match per two bits.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

// zlib's counts are unsigned int: long spans go in pieces.
constexpr std::size_t kZlibPiece = std::numeric_limits<unsigned int>::max();

// The zlib stream, ended whatever happens.
class Inflater {
public:
    // ready_ records whether zlib set up its state; without it run refuses to work and the
    // destructor has nothing to release.
    Inflater() { ready_ = inflateInit(&stream_) == Z_OK; }
    ~Inflater() {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Meant for one call per object, since the stream is not reset between calls. An empty `out`
    // succeeds at once without looking at `in`.
    bool run(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
        if (!ready_) {
            return false;
        }
        std::size_t inAt = 0;
        std::size_t outAt = 0;
        while (outAt < out.size()) {
            // Both spans are offered afresh on each turn, at most one piece each, and zlib's
            // leftover counts tell how far to advance. This is what lets buffers longer than an
            // unsigned int can count pass through.
            const std::size_t inPiece = std::min(in.size() - inAt, kZlibPiece);
            const std::size_t outPiece = std::min(out.size() - outAt, kZlibPiece);
            stream_.next_in = const_cast<Bytef*>(in.data() + inAt);  // zlib does not write there
            stream_.avail_in = static_cast<uInt>(inPiece);
            stream_.next_out = out.data() + outAt;
            stream_.avail_out = static_cast<uInt>(outPiece);
            const int result = inflate(&stream_, Z_NO_FLUSH);
            inAt += inPiece - stream_.avail_in;
            outAt += outPiece - stream_.avail_out;
            if (result == Z_STREAM_END) {
                // A stream that ends early is a failure, since the rest of `out` was never
                // written.
                return outAt == out.size();
            }
            if (result != Z_OK) {
                return false;  // damaged, or the input ran out (Z_BUF_ERROR)
            }
        }
        // Reached as soon as `out` is full, even if the stream's end has not been seen; what
        // follows in the input is then not examined.
        return true;
    }

private:
    // Value-initialised because inflateInit reads the allocator fields; null there selects zlib's
    // own allocator.
    z_stream stream_{};
    bool ready_ = false;
};

// Whether `bytes` can be had: within the budget, and within what `compressed` bytes
// can inflate to.
Failure checkInflatedSize(std::optional<std::uint64_t> bytes, std::size_t compressed, std::uint64_t memoryBudget) {
    // An absent size means that its multiplication overflowed, so it counts as too large. The
    // budget is tested first, so a size failing both tests is reported as out of memory.
    if (!bytes || *bytes > memoryBudget || *bytes > std::numeric_limits<std::size_t>::max()) {
        return Failure::outOfMemory;
    }
    // With 10 compressed bytes the limit is 11 * 1032 = 11352, and a larger declared size is
    // rejected before any buffer is sized for it. If the product itself overflows, no size can
    // exceed it and the test is skipped.
    const auto inflatable = checkedMul(std::uint64_t{compressed} + 1, kDeflateMaxRatio);
    if (inflatable && *bytes > *inflatable) {
        return Failure::badCompressed;
    }
    return Failure::none;
}

// `bytes` must be a multiple of sizeof(T), or the target span would reach past the vector's end.
// When inflating fails, `out` keeps its new size with incomplete contents, so callers must not use
// it.
template <class T>
Failure inflateInto(std::span<const std::uint8_t> in, std::uint64_t bytes, std::vector<T>& out) {
    try {
        out.resize(static_cast<std::size_t>(bytes / sizeof(T)));
    } catch (const std::bad_alloc&) {
        return Failure::outOfMemory;
    }
    const std::span<std::uint8_t> target(reinterpret_cast<std::uint8_t*>(out.data()), static_cast<std::size_t>(bytes));
    Inflater inflater;
    return inflater.run(in, target) ? Failure::none : Failure::badCompressed;
}

}  // namespace

bool inflateExactly(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    Inflater inflater;
    return inflater.run(in, out);
}

Failure celImage(const CelPixels& cel, std::uint32_t pixelBytes, std::uint64_t memoryBudget,
                 std::vector<std::uint8_t>& buffer, std::span<const std::uint8_t>& pixels) {
    const std::uint64_t bytes = std::uint64_t{cel.width} * cel.height * pixelBytes;
    // Raw pixels are not copied: the result views the cel's own data and `buffer` stays untouched.
    // No budget test is needed, as nothing is allocated. In the compressed case the result views
    // `buffer` and lasts only until that is next changed.
    if (cel.kind == CelKind::rawImage) {
        pixels = cel.data;  // its length was checked with the chunk
        return Failure::none;
    }
    if (Failure fits = checkInflatedSize(bytes, cel.data.size(), memoryBudget); fits != Failure::none) {
        return fits;
    }
    if (Failure inflated = inflateInto(cel.data, bytes, buffer); inflated != Failure::none) {
        return inflated;
    }
    pixels = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(bytes));
    return Failure::none;
}

Failure tileValues(const CelPixels& cel, std::uint64_t memoryBudget, std::vector<std::uint32_t>& values) {
    const std::uint64_t bytes = std::uint64_t{cel.width} * cel.height * sizeof(std::uint32_t);
    if (Failure fits = checkInflatedSize(bytes, cel.data.size(), memoryBudget); fits != Failure::none) {
        return fits;
    }
    if (Failure inflated = inflateInto(cel.data, bytes, values); inflated != Failure::none) {
        return inflated;
    }
    // The bytes were inflated straight into the integers' storage, so each is rewritten in place
    // in the host's order: bytes 01 02 00 00 become 513.
    for (std::uint32_t& value : values) {  // stored little-endian
        value = loadLe32(reinterpret_cast<const std::uint8_t*>(&value));
    }
    return Failure::none;
}

Failure tileStrip(const Tileset& tileset, std::uint32_t pixelBytes, std::uint64_t memoryBudget,
                  std::vector<std::uint8_t>& strip) {
    const auto tile = std::uint64_t{tileset.tileWidth} * tileset.tileHeight * pixelBytes;
    // The count is multiplied with an overflow check; an overflow leaves `bytes` empty, which
    // checkInflatedSize turns into a failure, so the dereference at the end only happens with a
    // value.
    const std::optional<std::uint64_t> bytes = checkedMul(tile, tileset.count);
    if (Failure fits = checkInflatedSize(bytes, tileset.data.size(), memoryBudget); fits != Failure::none) {
        return fits;
    }
    return inflateInto(tileset.data, *bytes, strip);
}

}  // namespace zem::aseprite
