// The PNG decoder: turns a PNG file into the picture a BMP of the
// same image would hold: the header facts (size, bits per pixel, color table) and the
// pixel rows in a BMP's layout, top row first, with the file's transparency facts.
//
// Palette images keep their indices (a 2-bit image becomes 4-bit indices); grey images
// are indexed images with the implied grey ramp (16-bit grey keeps its high byte); true
// color images, with or without alpha, become 24-bit blue-green-red rows (16-bit
// samples keep their high byte). The decoder knows nothing of the run: the caller
// gives the memory budget and turns a failure into its line.
//
// libspng reads the chunks on every host (png_source_spng.cpp); its state stays behind
// PngDecoder::Source.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/byte_block.hpp"
#include "settings/palette_layout.hpp"
#include "settings/transparent_key.hpp"

namespace zem {

struct PngRowPlan;

// Why a PNG could not be decoded.
enum class PngFailure : std::uint8_t {
    none,
    notPng,           // no PNG signature
    badCrc,           // a critical chunk's checksum does not match
    truncated,        // the file ends before the image does (or cannot hold it)
    badChunkOrder,    // IHDR not first, PLTE after IDAT, a missing PLTE, a duplicate...
    unsupportedType,  // a color type, depth or method outside the PNG standard
    tooLarge,         // beyond the decoder's image or chunk limits
    outOfMemory,      // the buffers would exceed the memory budget, or could not be had
    corrupt,          // any other damage: bad image data, bad chunk contents
    unknownCritical,  // a critical chunk the PNG standard does not define
    badPalette,       // a PLTE chunk of a wrong length, or a pixel beyond its entries
    noEnd,            // the image is whole but the file ends before its IEND chunk
};

// A short English name of the reason ("bad CRC", "truncated", ...).
std::string_view pngFailureName(PngFailure failure);

// Widest and tallest image the decoder accepts (libspng's image limits).
inline constexpr std::uint32_t kPngMaxDimension = std::uint32_t{1} << 24U;
// Largest ancillary chunk libspng keeps, and the most it keeps of them all together.
inline constexpr std::size_t kPngChunkSizeLimit = std::size_t{1} << 24U;
inline constexpr std::size_t kPngChunkCacheLimit = std::size_t{1} << 26U;
// The most chunks a file may hold before libspng stops reading.
inline constexpr int kPngChunkCountLimit = 4096;
// The greatest ratio of inflated to deflated bytes: one 258-byte match per two bits.
inline constexpr std::uint64_t kDeflateMaxRatio = 1032;

// The PNG color types.
enum class PngColorType : std::uint8_t {
    grey = 0,
    trueColor = 2,
    palette = 3,
    greyAlpha = 4,
    trueColorAlpha = 6,
};

// What is known once the chunks before the image data are read.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PngColorType colorType = PngColorType::grey;
    std::uint8_t bitDepth = 0;  // per sample, as in the file
    bool interlaced = false;

    std::uint32_t bitsPerPixel = 0;  // of the BMP holding the same picture: 1, 4, 8 or 24
    std::uint64_t stride = 0;        // bytes per delivered row, padded to whole 32-bit words

    // Indexed pictures: the entries (blue, green, red, 0 each) and how many there are.
    std::uint32_t tableEntries = 0;
    std::array<std::uint8_t, kPaletteBytes> colorTable{};
    // The first palette entry with a tRNS alpha below 128 (or the tRNS grey value, as
    // an index); pixels of any further such entry are delivered as this index.
    std::int32_t transparentIndex = kNoTransparentIndex;
    // True color: every pixel has a transparency fact (alpha channel or tRNS color).
    bool hasAlphaMask = false;

    bool indexed() const { return bitsPerPixel <= 8; }
};

// A decoded picture.
struct PngImage {
    PngHeader header;
    // header.height rows of header.stride bytes, top row first; padding bytes are 0.
    ByteBlock rows;
    // Empty unless header.hasAlphaMask: one byte per pixel, top row first, 1 where the
    // pixel's alpha (or its match of the tRNS color) makes it transparent.
    ByteBlock alphaMask;

    static constexpr bool kTopDown = true;
    const std::uint8_t* row(std::uint32_t y) const { return rows.data() + y * header.stride; }
    const std::uint8_t* maskRow(std::uint32_t y) const { return alphaMask.data() + std::uint64_t{y} * header.width; }
};

// One decode: open a source (which reads the header chunks), look at the header,
// then decode the rows.
class PngDecoder {
public:
    PngDecoder();
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;
    PngDecoder(PngDecoder&&) noexcept;

    // The reading state (the libspng context), opaque here.
    struct Source;

    // Reads from bytes in memory, which must outlive the decoder.
    PngFailure openMemory(std::span<const std::uint8_t> bytes);
    // Reads from a stream at the file's start; `sourceBytes` is the file's length
    // when known (it bounds how large an image the file can hold).
    PngFailure openStream(std::FILE* stream, std::optional<std::uint64_t> sourceBytes);

    // After an open that succeeded.
    const PngHeader& header() const { return header_; }
    // Bytes decode() will allocate for this header.
    std::optional<std::uint64_t> decodeBytes() const;

    // Decodes every row into `image`. Fails as outOfMemory, before allocating
    // anything, when the buffers would take more than `memoryBudget` bytes.
    PngFailure decode(std::uint64_t memoryBudget, PngImage& image);

    // Row by row instead: startRows, readRow once per row (top row first), finish.
    // An interlaced image is inflated whole at the start, its stored bytes measured
    // against `memoryBudget` first; other images are inflated a row at a time.
    PngFailure startRows(std::uint64_t memoryBudget);
    // The next row: header().stride bytes into `row` and, when header().hasAlphaMask,
    // header().width bytes into `mask`.
    PngFailure readRow(std::span<std::uint8_t> row, std::span<std::uint8_t> mask);
    // After the last row: reads the chunks up to IEND.
    PngFailure finish();

private:
    PngFailure readHeader(std::optional<std::uint64_t> sourceBytes);
    PngFailure readTables();
    void readTransparency(const std::uint8_t* alphas, std::uint32_t count, std::uint16_t grey,
                          const std::array<std::uint16_t, 3>& color);
    std::optional<std::uint64_t> storedImageBytes() const;
    const std::uint8_t* nextStoredRow(PngFailure& failure);

    std::unique_ptr<Source> source_;
    PngHeader header_;
    // Palette entries whose pixels are delivered as the transparent index.
    std::array<bool, kPaletteEntries> foldedEntries_{};
    // The tRNS color of a true-color image (red, green, blue at the file's depth).
    std::array<std::uint16_t, 3> keyColor_{};
    bool opened_ = false;
    // Set by startRows: how rows are rewritten, the stored row (or interlaced image),
    // and the number of the next row.
    std::unique_ptr<PngRowPlan> plan_;
    std::vector<std::uint8_t> stored_;
    std::uint32_t nextRow_ = 0;
};

// Opens and decodes bytes in memory in one call.
PngFailure decodePng(std::span<const std::uint8_t> bytes, std::uint64_t memoryBudget, PngImage& image);

}  // namespace zem
