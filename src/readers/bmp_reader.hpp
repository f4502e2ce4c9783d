// The BMP reader: loads an uncompressed 1-, 4-, 8- (or, when converting, 24-) bit
// Windows BMP into a LoadedBitmap, enlarged by the zoom factor and converted to the
// output depth, and hands it to the pattern cutter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace zem {

struct RunState;
struct CellGeometry;
struct TransparentKey;

// Heap bytes that are not cleared when allocated: the reader writes every byte of a
// bitmap block itself (header, palette, pixels and row padding), so clearing tens of
// megabytes first would only cost time.
class ByteBlock {
public:
    ByteBlock() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit ByteBlock(std::size_t size) : bytes_(new std::uint8_t[size]), size_(size) {}

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

    friend bool operator==(const ByteBlock& a, const ByteBlock& b) {
        return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_) == 0);
    }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

// One block: a 40-byte BMP info header, the palette, then the pixel rows (bottom row
// first, each padded to a multiple of 4 bytes).
struct LoadedBitmap {
    static constexpr std::size_t kInfoHeaderSize = 40;

    ByteBlock block;

    std::int32_t width() const;         // after zoom
    std::int32_t height() const;        // after zoom
    std::int32_t bitCount() const;      // the output depth
    std::int32_t paletteCount() const;  // colors-used field
    std::uint32_t stride() const;       // bytes per pixel row
    const std::uint8_t* palette() const { return block.data() + kInfoHeaderSize; }
    std::uint8_t* pixels() { return block.data() + kInfoHeaderSize + 4 * static_cast<std::size_t>(paletteCount()); }
};

// Loads the file (retrying with the settings directory in front). On failure writes
// the framed error line and returns nothing. May overwrite key.index (converting mode).
std::optional<LoadedBitmap> loadBmp(RunState& run, std::string_view path, const CellGeometry& geometry,
                                    TransparentKey& key, bool halftone, std::uint32_t zoom,
                                    std::int32_t bitsPerPixel);

// Wraps the bitmap in a PatternSource and cuts it. Returns the cutter's result.
bool cutBmp(RunState& run, LoadedBitmap& bitmap, const CellGeometry& geometry, const TransparentKey& key,
            bool halftone, bool rawIndex, std::int32_t bitsPerPixel, std::string_view name);

}  // namespace zem
