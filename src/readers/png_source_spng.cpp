// The PNG decoder's reading side over libspng (on every host: the Windows build
// compiles libspng from Debian's source package, cmake/spng.cmake).
//
// libspng parses the chunks, checks their checksums and order, inflates and unfilters
// the image data and undoes the interlace; it delivers rows as stored (big-endian
// samples), which png_decoder.cpp rewrites.
#include <spng.h>

#include <algorithm>
#include <new>
#include <vector>

#include "readers/png_decoder.hpp"
#include "readers/png_decoder_parts.hpp"

namespace zem {

// Takes one libspng context from the signature to IEND and turns its error codes into PngFailure
// values. Both opens end in readHeader, which fills header_ from IHDR, then from the palette and
// tRNS, and sets opened_ last. startRows makes the row plan and the stored buffer, nextStoredRow
// gives one stored row at a time from that buffer, and finish reads what follows the image data.
// The steps must run in this order, because the context keeps its place in the file between them.
// Source owns the context and frees it, so it cannot be copied.
struct PngDecoder::Source {
    spng_ctx* context = spng_ctx_new(0);
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() { spng_ctx_free(context); }
};

namespace {

// A code not listed comes out as corrupt, SPNG_EOI among them, so a caller for which a code means
// something else has to test for it before calling this.
PngFailure failureFromSpng(int error) {
    switch (error) {
        case SPNG_OK:
            return PngFailure::none;
        case SPNG_ESIGNATURE:
            return PngFailure::notPng;
        case SPNG_ECHUNK_CRC:
            return PngFailure::badCrc;
        case SPNG_IO_EOF:
        case SPNG_IO_ERROR:
        case SPNG_EIDAT_TOO_SHORT:
        case SPNG_EOF:
            return PngFailure::truncated;
        case SPNG_ENOIHDR:
        case SPNG_ECHUNK_POS:
        case SPNG_ENOPLTE:
        case SPNG_ETRNS_NO_PLTE:
        case SPNG_EBKGD_NO_PLTE:
        case SPNG_EHIST_NO_PLTE:
        case SPNG_EDUP_PLTE:
        case SPNG_EDUP_CHRM:
        case SPNG_EDUP_GAMA:
        case SPNG_EDUP_ICCP:
        case SPNG_EDUP_SBIT:
        case SPNG_EDUP_SRGB:
        case SPNG_EDUP_BKGD:
        case SPNG_EDUP_HIST:
        case SPNG_EDUP_TRNS:
        case SPNG_EDUP_PHYS:
        case SPNG_EDUP_TIME:
        case SPNG_EDUP_OFFS:
        case SPNG_EDUP_EXIF:
            return PngFailure::badChunkOrder;
        case SPNG_EBIT_DEPTH:
        case SPNG_ECOLOR_TYPE:
        case SPNG_ECOMPRESSION_METHOD:
        case SPNG_EFILTER_METHOD:
        case SPNG_EINTERLACE_METHOD:
            return PngFailure::unsupportedType;
        case SPNG_ECHUNK_UNKNOWN_CRITICAL:
            return PngFailure::unknownCritical;
        case SPNG_EPLTE_IDX:
            return PngFailure::badPalette;
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
        case SPNG_ECHUNK_LIMITS:
        case SPNG_EOVERFLOW:
            return PngFailure::tooLarge;
        case SPNG_EMEM:
            return PngFailure::outOfMemory;
        default:
            return PngFailure::corrupt;
    }
}

}  // namespace

// A constructor has no failure to return, so a context that could not be allocated stays null here
// and the opens report it as outOfMemory. The limits are set now because they must be in place
// before libspng reads the first chunk.
PngDecoder::PngDecoder() : source_(std::make_unique<Source>()) {
    spng_ctx* context = source_->context;
    if (context == nullptr) {
        return;
    }
    spng_set_image_limits(context, kPngMaxDimension, kPngMaxDimension);
    spng_set_chunk_limits(context, kPngChunkSizeLimit, kPngChunkCacheLimit);
    spng_set_option(context, SPNG_CHUNK_COUNT_LIMIT, kPngChunkCountLimit);
}

// Defaulted here rather than in the class, because unique_ptr needs Source and PngRowPlan as
// complete types to delete them.
PngDecoder::~PngDecoder() = default;
// The moved-from decoder is left with a null source_, which the opens use unchecked, so it may
// only be destroyed.
PngDecoder::PngDecoder(PngDecoder&&) noexcept = default;

PngFailure PngDecoder::openMemory(std::span<const std::uint8_t> bytes) {
    if (source_->context == nullptr) {
        return PngFailure::outOfMemory;
    }
    // An empty span may carry a null pointer, which libspng refuses; that counts as no PNG.
    if (const int error = spng_set_png_buffer(source_->context, bytes.data(), bytes.size())) {
        return bytes.empty() ? PngFailure::notPng : failureFromSpng(error);
    }
    const PngFailure failure = readHeader(bytes.size());
    // Five bytes of text and a PNG cut after five bytes both fail as truncated. Comparing as many
    // bytes as there are, eight at most, tells them apart.
    if (failure == PngFailure::truncated && !startsLikePng(bytes.first(std::min(bytes.size(), kPngSignature.size())))) {
        return PngFailure::notPng;
    }
    return failure;
}

PngFailure PngDecoder::openStream(std::FILE* stream, std::optional<std::uint64_t> sourceBytes) {
    if (source_->context == nullptr) {
        return PngFailure::outOfMemory;
    }
    if (const int error = spng_set_png_file(source_->context, stream)) {
        return failureFromSpng(error);
    }
    const PngFailure failure = readHeader(sourceBytes);
    // On a stream that cannot seek, the start cannot be looked at again and truncated stands.
    if (failure != PngFailure::truncated || std::fseek(stream, 0, SEEK_SET) != 0) {
        return failure;
    }
    // libspng reads the signature and IHDR in one piece: a short file that ends there
    // is no PNG at all unless its first bytes are the signature's.
    std::array<std::uint8_t, kPngSignature.size()> start{};
    const std::size_t got = std::fread(start.data(), 1, start.size(), stream);
    return startsLikePng(std::span<const std::uint8_t>(start.data(), got)) ? failure : PngFailure::notPng;
}

PngFailure PngDecoder::readHeader(std::optional<std::uint64_t> sourceBytes) {
    spng_ihdr ihdr{};
    if (const int error = spng_get_ihdr(source_->context, &ihdr)) {
        return failureFromSpng(error);
    }
    const PngIhdrFields fields{ihdr.width, ihdr.height, ihdr.color_type, ihdr.bit_depth,
                               ihdr.interlace_method != SPNG_INTERLACE_NONE};
    // Has to come before readTables, which chooses between palette, grey ramp and no table by the
    // color type and bits per pixel set here.
    if (const PngFailure failure = headerFromIhdr(fields, sourceBytes, header_); failure != PngFailure::none) {
        return failure;
    }
    if (const PngFailure failure = readTables(); failure != PngFailure::none) {
        return failure;
    }
    opened_ = true;
    return PngFailure::none;
}

// Reads the chunks up to the image data: the palette (or the grey ramp) and tRNS.
PngFailure PngDecoder::readTables() {
    spng_ctx* context = source_->context;
    if (header_.colorType == PngColorType::palette) {
        spng_plte plte{};
        if (const int error = spng_get_plte(context, &plte)) {
            if (error == SPNG_ECHUNK_SIZE) {
                return PngFailure::badPalette;  // a PLTE length that is no whole number of entries
            }
            // SPNG_ECHUNKAVAIL means that no PLTE came before the image data, which a palette
            // image cannot do without.
            return error == SPNG_ECHUNKAVAIL ? PngFailure::badChunkOrder : failureFromSpng(error);
        }
        std::array<std::uint8_t, 3 * kPaletteEntries> rgb{};
        for (std::uint32_t i = 0; i < plte.n_entries && i < kPaletteEntries; ++i) {
            rgb[3 * i] = plte.entries[i].red;
            rgb[3 * i + 1] = plte.entries[i].green;
            rgb[3 * i + 2] = plte.entries[i].blue;
        }
        // Passes on only the entries the file has: with 3 entries that is the first 9 bytes of
        // rgb, not the zeros behind them.
        tableFromPalette(
            std::span<const std::uint8_t>(rgb).first(3 * std::min<std::size_t>(plte.n_entries, kPaletteEntries)),
            header_);
    } else if (header_.indexed()) {
        fillGreyRamp(header_);
    }
    spng_trns trns{};
    const int error = spng_get_trns(context, &trns);
    // tRNS is optional, so its absence is a success.
    if (error == SPNG_ECHUNKAVAIL) {
        return PngFailure::none;
    }
    if (error != SPNG_OK) {
        return failureFromSpng(error);
    }
    readTransparency(trns.type3_alpha, std::min<std::uint32_t>(trns.n_type3_entries, kPaletteEntries), trns.gray,
                     {trns.red, trns.green, trns.blue});
    return PngFailure::none;
}

// Zero means that no whole image has to be held; the one-row buffer of other images is not
// counted. An empty result, when libspng cannot give the size, becomes outOfMemory in startRows.
std::optional<std::uint64_t> PngDecoder::storedImageBytes() const {
    if (!header_.interlaced) {
        return 0;
    }
    std::size_t stored = 0;
    if (spng_decoded_image_size(source_->context, SPNG_FMT_RAW, &stored) != SPNG_OK) {
        return std::nullopt;
    }
    return stored;
}

PngFailure PngDecoder::startRows(std::uint64_t memoryBudget) {
    // An existing plan means that rows were already started. A start that fails after making the
    // plan cannot be repeated either, so a decoder serves one pass over the image.
    if (!opened_ || plan_) {
        return PngFailure::corrupt;
    }
    const auto stored = storedImageBytes();
    if (!stored || *stored > memoryBudget) {
        return PngFailure::outOfMemory;
    }
    // A 2-bit grey row 5 pixels wide takes 10 bits, so 2 bytes; a 16-bit true color row with alpha
    // takes 64 bits a pixel, so 80 bytes for 10 pixels.
    const std::uint64_t storedBits = std::uint64_t{channelCount(header_.colorType)} * header_.bitDepth;
    try {
        plan_ = std::make_unique<PngRowPlan>(planRows(header_, foldedEntries_, keyColor_));
        stored_.resize(header_.interlaced ? *stored : rowBytes(header_.width, storedBits));
    } catch (const std::bad_alloc&) {
        return PngFailure::outOfMemory;
    }
    spng_ctx* context = source_->context;
    if (header_.interlaced) {
        // The seven passes have to be in before any whole row is.
        return failureFromSpng(spng_decode_image(context, stored_.data(), stored_.size(), SPNG_FMT_RAW, 0));
    }
    // With the progressive flag libspng only prepares here and needs no buffer; the rows come from
    // spng_decode_row later.
    return failureFromSpng(spng_decode_image(context, nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE));
}

// Leaves nextRow_ as it is and writes `failure` only when it returns null. For an image without
// interlace each call overwrites the same buffer, so a returned row is good only until the next
// call.
const std::uint8_t* PngDecoder::nextStoredRow(PngFailure& failure) {
    if (header_.interlaced) {
        // The buffer holds height rows of equal length, so the division is exact; with 80-byte
        // rows, row 2 starts at byte 160.
        const std::size_t storedStride = stored_.size() / header_.height;
        return stored_.data() + std::size_t{nextRow_} * storedStride;
    }
    spng_ctx* context = source_->context;
    spng_row_info info{};
    int error = spng_get_row_info(context, &info);
    // Keeps libspng's row count and nextRow_ in step; a mismatch ends as corrupt instead of
    // delivering a row in the wrong place.
    if (error == SPNG_OK && info.row_num != nextRow_) {
        error = SPNG_EINTERNAL;
    }
    if (error == SPNG_OK) {
        error = spng_decode_row(context, stored_.data(), stored_.size());
    }
    // The last row ends the image data.
    const bool last = nextRow_ + 1 == header_.height;
    // libspng returns SPNG_EOI along with the final row, whose bytes are valid. In an image 3 rows
    // high it is accepted for row 2 only; earlier it means that rows are missing.
    if (error != SPNG_OK && !(error == SPNG_EOI && last)) {
        failure = error == SPNG_EOI ? PngFailure::corrupt : failureFromSpng(error);
        return nullptr;
    }
    return stored_.data();
}

PngFailure PngDecoder::finish() {
    // Every row must have been taken first, since noEnd below tells the caller that the image is
    // whole.
    if (!plan_ || nextRow_ != header_.height) {
        return PngFailure::corrupt;
    }
    // Assigning a new vector gives the memory back, which clear() need not do; row pointers from
    // nextStoredRow end here.
    stored_ = std::vector<std::uint8_t>();
    // The chunks after the image data, up to IEND: a file cut there has its whole image
    // but no end.
    const PngFailure failure = failureFromSpng(spng_decode_chunks(source_->context));
    // Only running out of file is renamed; a bad checksum in a late chunk, for one, keeps its own
    // failure.
    return failure == PngFailure::truncated ? PngFailure::noEnd : failure;
}

}  // namespace zem
