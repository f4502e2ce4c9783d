// The PNG decoder's shared half: the header facts, the color table and transparency,
// and the rewriting of each stored row (big-endian samples, as the file holds them)
// into the layout of a BMP holding the same picture. What reads the chunks and
// inflates the rows is png_source_spng.cpp (libspng).
//
// Nothing large is allocated before the image is known to fit: images over the limits
// fail, a file too short to inflate to the image it claims fails as truncated, and the
// row buffers are measured against the caller's memory budget.
#include "readers/png_decoder.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "readers/png_decoder_parts.hpp"
#include "readers/row_decoder.hpp"

namespace zem {

namespace {

// Turns IHDR, palette and tRNS facts into a BMP-like header, then rewrites stored PNG rows one at
// a time to match it. Control runs from headerFromIhdr through the color table and
// readTransparency to planRows, whose plan readRow applies to each stored row. The order matters:
// a grey transparent value is checked against the table size, and the plan takes in the
// transparent index and folded entries. Grey and palette images stay indexed; the others become
// 24-bit pixels, with a byte-per-pixel mask when something can be transparent. PngDecoder::decode
// drives this for a whole image.
constexpr std::uint32_t kTrueColorBits = 24;

// Gives pixel x of a one-channel row as a table index. Indices narrower than a byte are packed
// with the leftmost pixel in the highest bits.
std::uint32_t unpackedAt(const std::uint8_t* row, std::uint32_t bits, std::uint32_t x) {
    if (bits == 8) {
        return row[x];
    }
    if (bits == 16) {
        return row[2 * x];  // the high byte
    }
    const std::uint32_t perByte = 8 / bits;
    // At 2 bits, x = 5 is the second pixel of byte 1: perByte is 4, 5 % 4 is 1, and the shift is 8
    // - 2 * 2 = 4, which selects bits 5 and 4.
    const std::uint32_t shift = 8 - bits * (x % perByte + 1);
    return (row[x / perByte] >> shift) & ((1U << bits) - 1);
}

// Writes one row of indices at the output depth by one of three routes: a plain copy, one byte per
// pixel, or repacking below 8 bits. The stride must be at least the used bytes, or the unsigned
// padding length would wrap.
void convertIndexedRow(const PngRowPlan& plan, const std::uint8_t* in, std::uint8_t* out, std::uint64_t stride) {
    const std::uint64_t used = rowBytes(plan.width, plan.outputBits);
    if (plan.copyAsIs) {
        std::memcpy(out, in, used);
    } else if (plan.outputBits == 8) {
        for (std::uint32_t x = 0; x < plan.width; ++x) {
            out[x] = plan.remap[unpackedAt(in, plan.sourceBits, x)];
        }
    } else {
        // The loop below ORs each pixel into its byte, so bits left from before would corrupt the
        // indices.
        std::memset(out, 0, used);
        const std::uint32_t perByte = 8 / plan.outputBits;
        for (std::uint32_t x = 0; x < plan.width; ++x) {
            const std::uint32_t value = plan.remap[unpackedAt(in, plan.sourceBits, x)];
            // At 4 output bits, x = 2 gets shift 4 and x = 3 gets shift 0, both in byte 1. The
            // value must fit outputBits or it would spill into its neighbour; folding keeps to
            // this because it replaces an index with a smaller one.
            const std::uint32_t shift = 8 - plan.outputBits * (x % perByte + 1);
            out[x / perByte] = static_cast<std::uint8_t>(out[x / perByte] | (value << shift));
        }
    }
    std::memset(out + used, 0, stride - used);
}

// One sample's full value (16 bits as stored, or 8).
template <std::uint32_t SampleBytes>
std::uint32_t sampleAt(const std::uint8_t* p) {
    if constexpr (SampleBytes == 2) {
        return (std::uint32_t{p[0]} << 8U) | p[1];
    } else {
        return p[0];
    }
}

// Writes blue, green, red per pixel, repeating the one sample for grey. Sample size and channel
// count are template arguments, so the format tests are settled at compile time, not per pixel.
// With an alpha channel the mask must not be null; without one, a null mask means that no key
// color is compared.
template <std::uint32_t SampleBytes, std::uint32_t Channels>
void convertTrueColorRow(const PngRowPlan& plan, const std::uint8_t* in, std::uint8_t* out, std::uint64_t stride,
                         std::uint8_t* mask) {
    constexpr std::uint32_t kPixelBytes = SampleBytes * Channels;
    constexpr bool kGrey = Channels <= 2;
    constexpr bool kAlpha = Channels == 2 || Channels == 4;
    for (std::uint32_t x = 0; x < plan.width; ++x, in += kPixelBytes, out += 3) {
        // Samples are big-endian, so the first byte of a 16-bit sample is its high byte and the
        // same index serves both sample sizes.
        const std::uint8_t red = in[0];
        const std::uint8_t green = kGrey ? in[0] : in[SampleBytes];
        const std::uint8_t blue = kGrey ? in[0] : in[2 * SampleBytes];
        out[0] = blue;
        out[1] = green;
        out[2] = red;
        if constexpr (kAlpha) {
            // Mask value 1 means transparent. For 16-bit alpha the high byte alone decides.
            mask[x] = in[(Channels - 1) * SampleBytes] < kOpaqueThreshold ? 1 : 0;
        } else {
            if (mask != nullptr) {
                // The key is compared at full precision: 16-bit samples 0x1234 and 0x1235 both
                // store 0x12, but only an exact match is transparent.
                mask[x] = sampleAt<SampleBytes>(in) == plan.key[0] &&
                                  sampleAt<SampleBytes>(in + (kGrey ? 0 : SampleBytes)) == plan.key[1] &&
                                  sampleAt<SampleBytes>(in + (kGrey ? 0 : 2 * SampleBytes)) == plan.key[2]
                              ? 1
                              : 0;
            }
        }
    }
    const std::uint64_t used = 3 * std::uint64_t{plan.width};
    // The loop has moved `out` just past the last pixel, so this clears the padding alone.
    std::memset(out, 0, stride - used);
}

using TrueColorConverter = void (*)(const PngRowPlan&, const std::uint8_t*, std::uint8_t*, std::uint64_t,
                                    std::uint8_t*);

// Channel counts other than 2 and 3 are treated as 4. One-channel images must not come here;
// readRow sends them to convertIndexedRow.
TrueColorConverter trueColorConverter(std::uint32_t sampleBytes, std::uint32_t channels) {
    const bool wide = sampleBytes == 2;
    switch (channels) {
        case 2:
            return wide ? convertTrueColorRow<2, 2> : convertTrueColorRow<1, 2>;
        case 3:
            return wide ? convertTrueColorRow<2, 3> : convertTrueColorRow<1, 3>;
        default:
            return wide ? convertTrueColorRow<2, 4> : convertTrueColorRow<1, 4>;
    }
}

}  // namespace

// Compares only as many bytes as `start` has, so a short prefix can match and an empty span gives
// true. The span must not be longer than the signature.
bool startsLikePng(std::span<const std::uint8_t> start) {
    return std::equal(start.begin(), start.end(), kPngSignature.begin());
}

// Rounds up to whole bytes without stride padding: 5 pixels at 2 bits are 10 bits, (10 + 7) / 8 =
// 2 bytes.
std::uint64_t rowBytes(std::uint64_t pixels, std::uint64_t bits) {
    return (pixels * bits + 7) / 8;
}

// Grey and palette images take the default: one sample per pixel.
std::uint32_t channelCount(PngColorType type) {
    switch (type) {
        case PngColorType::trueColor:
            return 3;
        case PngColorType::greyAlpha:
            return 2;
        case PngColorType::trueColorAlpha:
            return 4;
        default:
            return 1;
    }
}

// The depth of the BMP with the same picture: indices stay as they are except that
// 2-bit ones become 4-bit and 16-bit grey keeps its high byte.
static std::uint32_t bmpBitsFor(PngColorType type, std::uint8_t depth) {
    if (type != PngColorType::grey && type != PngColorType::palette) {
        return kTrueColorBits;
    }
    if (depth == 2) {
        return 4;
    }
    // Depths 1, 4 and 8 pass through unchanged.
    return depth == 16 ? 8U : depth;
}

// A pure check of the IHDR fields libspng has accepted: a combination of color type
// and depth that the PNG standard allows.
static bool supportedTypeAndDepth(std::uint8_t type, std::uint8_t depth) {
    switch (static_cast<PngColorType>(type)) {
        case PngColorType::grey:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case PngColorType::palette:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case PngColorType::trueColor:
        case PngColorType::greyAlpha:
        case PngColorType::trueColorAlpha:
            return depth == 8 || depth == 16;
    }
    // A type number outside the five listed matches no case and ends here.
    return false;
}

// True when a file of `sourceBytes` bytes can inflate to the image's rows at all.
static bool sourceCanHold(const PngHeader& header, std::optional<std::uint64_t> sourceBytes) {
    if (!sourceBytes) {
        return true;  // a stream of unknown length: the reads find out
    }
    const std::uint64_t bitsPerPixel = std::uint64_t{channelCount(header.colorType)} * header.bitDepth;
    // Counts pixel data only, without the filter byte PNG puts before each row, so this is a lower
    // bound. Passing the test does not show that the file is complete.
    const std::uint64_t rawBytes = rowBytes(header.width, bitsPerPixel) * header.height;
    const auto inflatable = checkedMul(*sourceBytes + 1, kDeflateMaxRatio);
    // A product too large for 64 bits exceeds what the rows can need, so overflow counts as
    // enough.
    return !inflatable || rawBytes <= *inflatable;
}

// Entries are in BMP order, blue, green, red and a zero byte, while PNG palettes are red first.
static void setEntry(PngHeader& header, std::size_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::uint8_t* entry = header.colorTable.data() + index * kPaletteEntryBytes;
    entry[0] = blue;
    entry[1] = green;
    entry[2] = red;
    entry[3] = 0;
}

// The implied palette of a grey image: 2^depth entries (256 for 16 bits, whose high
// byte is the value) with value v as grey v * 255 / (2^depth - 1).
void fillGreyRamp(PngHeader& header) {
    const std::uint32_t depth = std::min<std::uint32_t>(header.bitDepth, 8);
    const std::uint32_t entries = 1U << depth;
    header.tableEntries = entries;
    for (std::uint32_t v = 0; v < entries; ++v) {
        // Depth 2 gives 0, 85, 170 and 255; depth 4 goes in steps of 17. The ends are exactly
        // black and white at every depth.
        const auto grey = static_cast<std::uint8_t>(v * 255 / (entries - 1));
        setEntry(header, v, grey, grey, grey);
    }
}

// Entries that the bit depth cannot address are dropped, as is an incomplete last triple: 48 bytes
// hold 16 colors, but a 2-bit image keeps 4.
void tableFromPalette(std::span<const std::uint8_t> rgb, PngHeader& header) {
    header.tableEntries = static_cast<std::uint32_t>(std::min<std::size_t>(rgb.size() / 3, 1U << header.bitDepth));
    for (std::uint32_t i = 0; i < header.tableEntries; ++i) {
        setEntry(header, i, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    }
}

// An unsupported type leaves `header` untouched, while tooLarge and truncated return with it
// already filled in. The color table is not set here; fillGreyRamp or tableFromPalette does that.
PngFailure headerFromIhdr(const PngIhdrFields& ihdr, std::optional<std::uint64_t> sourceBytes, PngHeader& header) {
    if (!supportedTypeAndDepth(ihdr.colorType, ihdr.bitDepth)) {
        return PngFailure::unsupportedType;
    }
    header = PngHeader{};
    header.width = ihdr.width;
    header.height = ihdr.height;
    header.colorType = static_cast<PngColorType>(ihdr.colorType);
    header.bitDepth = ihdr.bitDepth;
    header.interlaced = ihdr.interlaced;
    header.bitsPerPixel = bmpBitsFor(header.colorType, header.bitDepth);
    const std::optional<std::uint64_t> stride = paddedRowBytes(header.width, header.bitsPerPixel);
    assert(stride);  // a width below 2^32 at no more than 24 bits
    header.stride = *stride;
    header.hasAlphaMask =
        header.colorType == PngColorType::greyAlpha || header.colorType == PngColorType::trueColorAlpha;
    // Must come before sourceCanHold, whose multiplication of row bytes by height is unchecked and
    // relies on both sides being bounded.
    if (header.width > kPngMaxDimension || header.height > kPngMaxDimension) {
        return PngFailure::tooLarge;
    }
    if (!sourceCanHold(header, sourceBytes)) {
        return PngFailure::truncated;
    }
    return PngFailure::none;
}

// Must run after the transparency is known, since the remap table is built from it. Indexed images
// get a remap and source depth, the others a sample size, channel count and key.
PngRowPlan planRows(const PngHeader& header, const std::array<bool, kPaletteEntries>& foldedEntries,
                    const std::array<std::uint16_t, 3>& key) {
    PngRowPlan plan;
    plan.width = header.width;
    plan.outputBits = header.bitsPerPixel;
    if (header.indexed()) {
        plan.sourceBits = header.bitDepth;
        bool identity = true;
        for (std::size_t i = 0; i < kPaletteEntries; ++i) {
            const bool folded = foldedEntries[i] && header.transparentIndex >= 0;
            // With alphas 0, 255, 0 the transparent index is 0 and entry 2 is folded, so remap[2]
            // is 0. A single transparent index then covers every transparent entry.
            plan.remap[i] = folded ? static_cast<std::uint8_t>(header.transparentIndex) : static_cast<std::uint8_t>(i);
            identity = identity && plan.remap[i] == i;
        }
        // A 2-bit source never qualifies, since its output is 4-bit, nor does 16-bit grey, which
        // becomes 8-bit. One folded entry also rules out the copy.
        plan.copyAsIs = identity && plan.sourceBits == plan.outputBits;
        return plan;
    }
    plan.sampleBytes = header.bitDepth / 8;
    plan.channels = channelCount(header.colorType);
    plan.key = key;
    return plan;
}

std::string_view pngFailureName(PngFailure failure) {
    switch (failure) {
        case PngFailure::none:
            return "none";
        case PngFailure::notPng:
            return "not a PNG file";
        case PngFailure::badCrc:
            return "bad CRC";
        case PngFailure::truncated:
            return "truncated";
        case PngFailure::badChunkOrder:
            return "bad chunk order";
        case PngFailure::unsupportedType:
            return "unsupported color type or depth";
        case PngFailure::tooLarge:
            return "too large";
        case PngFailure::outOfMemory:
            return "out of memory";
        case PngFailure::corrupt:
            return "corrupt";
        case PngFailure::unknownCritical:
            return "unknown critical chunk";
        case PngFailure::badPalette:
            return "bad palette";
        case PngFailure::noEnd:
            return "no IEND";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new enumerator lacks a name.
    return "corrupt";
}

// The tRNS facts: a palette's first entry with alpha below 128 and the entries folded
// into it, a grey image's transparent value as an index, a true-color image's key.
void PngDecoder::readTransparency(const std::uint8_t* alphas, std::uint32_t count, std::uint16_t grey,
                                  const std::array<std::uint16_t, 3>& color) {
    switch (header_.colorType) {
        case PngColorType::palette:
            for (std::uint32_t i = 0; i < count; ++i) {
                if (alphas[i] >= kOpaqueThreshold) {
                    continue;
                }
                // The scan goes upwards, so the lowest transparent entry becomes the index and
                // later ones fold down into it.
                if (header_.transparentIndex == kNoTransparentIndex) {
                    header_.transparentIndex = static_cast<std::int32_t>(i);
                } else {
                    foldedEntries_[i] = true;
                }
            }
            break;
        case PngColorType::grey: {
            // For 16 bits the index is the high byte, matching the stored pixels, so every grey
            // sharing that byte becomes transparent. The table size must already be set; a value
            // beyond it is ignored.
            const std::uint32_t value = header_.bitDepth == 16 ? grey >> 8U : grey;
            if (value < header_.tableEntries) {
                header_.transparentIndex = static_cast<std::int32_t>(value);
            }
            break;
        }
        case PngColorType::trueColor:
            // From here on callers must supply a mask for each row, and decodeBytes counts it.
            header_.hasAlphaMask = true;
            keyColor_ = color;
            break;
        default:
            break;  // libspng refuses tRNS beside an alpha channel
    }
}

// Adds up the output rows, the mask if there is one, and storedImageBytes. Nothing is returned
// when a step overflows, which decode treats as out of memory.
std::optional<std::uint64_t> PngDecoder::decodeBytes() const {
    const auto rows = checkedMul(header_.stride, header_.height);
    const auto mask = checkedMul(header_.hasAlphaMask ? header_.width : 0U, header_.height);
    const auto stored = storedImageBytes();
    if (!rows || !mask || !stored) {
        return std::nullopt;
    }
    const auto both = checkedAdd(*rows, *mask);
    return both ? checkedAdd(*both, *stored) : std::nullopt;
}

// Delivers the next row in sequence. It needs a plan, a row span of at least the stride, and a
// mask span of at least the width when the image has a mask; otherwise, or past the last row, it
// reports corrupt before touching the source.
PngFailure PngDecoder::readRow(std::span<std::uint8_t> row, std::span<std::uint8_t> mask) {
    if (!plan_ || nextRow_ >= header_.height || row.size() < header_.stride ||
        (header_.hasAlphaMask && mask.size() < header_.width)) {
        return PngFailure::corrupt;
    }
    PngFailure failure = PngFailure::none;
    const std::uint8_t* stored = nextStoredRow(failure);
    if (stored == nullptr) {
        return failure;
    }
    if (header_.indexed()) {
        convertIndexedRow(*plan_, stored, row.data(), header_.stride);
    } else {
        trueColorConverter(plan_->sampleBytes, plan_->channels)(*plan_, stored, row.data(), header_.stride,
                                                                header_.hasAlphaMask ? mask.data() : nullptr);
    }
    // Advances only after a row was converted, so a failed read is not counted.
    ++nextRow_;
    return PngFailure::none;
}

// Decodes the whole image in fixed order: budget check, allocation, startRows, every row, finish.
// On a failure after allocation `image` may be partly filled and must not be used.
PngFailure PngDecoder::decode(std::uint64_t memoryBudget, PngImage& image) {
    if (!opened_) {
        return PngFailure::corrupt;
    }
    const auto bytes = decodeBytes();
    if (!bytes || *bytes > memoryBudget) {
        return PngFailure::outOfMemory;
    }
    try {
        image.header = header_;
        // The product cannot overflow, because decodeBytes has already formed it with a checked
        // multiplication.
        image.rows = ByteBlock(static_cast<std::size_t>(header_.stride * header_.height));
        if (header_.hasAlphaMask) {
            image.alphaMask = ByteBlock(static_cast<std::size_t>(std::uint64_t{header_.width} * header_.height));
        }
    } catch (const std::bad_alloc&) {
        return PngFailure::outOfMemory;
    }
    if (const PngFailure failure = startRows(memoryBudget); failure != PngFailure::none) {
        return failure;
    }
    const std::size_t maskBytes = header_.hasAlphaMask ? header_.width : 0U;
    for (std::uint32_t y = 0; y < header_.height; ++y) {
        // Widened to 64 bits because both factors are 32-bit. Without a mask the span is null with
        // length 0, which readRow accepts.
        std::uint8_t* mask = header_.hasAlphaMask ? image.alphaMask.data() + std::uint64_t{y} * header_.width : nullptr;
        const PngFailure failure = readRow(
            {image.rows.data() + y * header_.stride, static_cast<std::size_t>(header_.stride)}, {mask, maskBytes});
        if (failure != PngFailure::none) {
            return failure;
        }
    }
    // Having all rows is not yet success; the result of finish decides.
    return finish();
}

// The decoder lives only for this call, so `bytes` must stay valid until it returns.
PngFailure decodePng(std::span<const std::uint8_t> bytes, std::uint64_t memoryBudget, PngImage& image) {
    PngDecoder decoder;
    if (const PngFailure failure = decoder.openMemory(bytes); failure != PngFailure::none) {
        return failure;
    }
    return decoder.decode(memoryBudget, image);
}

}  // namespace zem
