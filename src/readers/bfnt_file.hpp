// The BFNT+ file layer: a run of equally sized character bitmaps with an optional
// palette, parsed and delivered row by row.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace zem {

class MessageSink;

inline constexpr std::size_t kBfntHeaderSize = 32;

struct BfntImage {
    std::array<std::uint8_t, kBfntHeaderSize> header{};
    std::FILE* stream = nullptr;  // owned once bfntOpen succeeded
    std::int32_t transparentIndex = 0;
    std::int32_t colorCount = 0;
    std::vector<std::uint8_t> palette;  // colorCount entries of blue, green, red, 0; empty = none
    std::int32_t currentCode = 0;
    std::int32_t currentRow = 0;
    std::vector<std::uint8_t> storedRow;  // one packed row as read from the file

    std::uint8_t colorByte() const { return header[5]; }
    std::uint16_t width() const;
    std::uint16_t height() const;
    std::uint16_t firstCode() const;
    std::uint16_t lastCode() const;
};

struct BfntCloser {
    void operator()(BfntImage* image) const;
};
using BfntHandle = std::unique_ptr<BfntImage, BfntCloser>;

// Parses header, extension block and palette; mode must be "r" or "rb". On success
// the image owns the stream, which stands at the first row of the first character.
// On failure returns null and leaves the stream (still the caller's) at the position
// it had.
BfntHandle bfntOpen(std::FILE* stream, std::string_view mode);
// Delivers the pixel values of one row, from column startX on, one byte each, into
// `out` (room for `count` bytes). Diagnostics go to the sink's console. Returns the count
// delivered, or 0 / -1 on failure (the row counters then stay as they were).
int bfntReadRow(BfntImage& image, MessageSink& messages, std::uint8_t* out, int startX, int count);
bool bfntAtEnd(const BfntImage& image);
// Characters from the current one to the last, 0 at the end.
std::uint64_t bfntCharactersLeft(const BfntImage& image);
// Closes the stream and releases the image; accepts null.
void bfntClose(BfntImage* image);

// Bytes from the start of the file to the first row: header, extension block, palette.
std::uint64_t bfntHeadBytes(const BfntImage& image);
// Bytes one character takes in the file (0 for a color count without a packing).
std::uint64_t bfntCharacterBytes(const BfntImage& image);

}  // namespace zem
