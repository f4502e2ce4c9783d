// The PNG decoder's reading form over zlib alone (the Windows build, where libspng is
// not packaged; the tests build it on Linux too and compare it with the libspng form).
//
// It walks the chunks (length, type, data, CRC-32 through zlib's crc32), keeps IHDR,
// PLTE and tRNS, enforces their order, skips ancillary chunks (measuring them against
// the same chunk limits libspng keeps), inflates the IDAT stream through zlib, undoes
// the five row filters and, for interlaced images, the seven Adam7 passes. Rows come
// out as stored (big-endian samples), as libspng delivers them.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "readers/png_decoder.hpp"
#include "readers/png_decoder_parts.hpp"

namespace zem {
inline namespace ZEM_PNG_FORM {

namespace {

constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFU;
constexpr std::uint32_t kIhdrLength = 13;
constexpr std::size_t kInputPiece = 64 * 1024;
constexpr std::uint32_t kMaxFilter = 4;

constexpr std::uint32_t chunkName(const char (&name)[5]) {
    return (std::uint32_t(std::uint8_t(name[0])) << 24U) | (std::uint32_t(std::uint8_t(name[1])) << 16U) |
           (std::uint32_t(std::uint8_t(name[2])) << 8U) | std::uint32_t(std::uint8_t(name[3]));
}
constexpr std::uint32_t kIhdr = chunkName("IHDR");
constexpr std::uint32_t kPlte = chunkName("PLTE");
constexpr std::uint32_t kIdat = chunkName("IDAT");
constexpr std::uint32_t kIend = chunkName("IEND");
constexpr std::uint32_t kTrns = chunkName("tRNS");
constexpr std::uint32_t kZtxt = chunkName("zTXt");
constexpr std::uint32_t kIccp = chunkName("iCCP");

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24U) | (std::uint32_t{p[1]} << 16U) | (std::uint32_t{p[2]} << 8U) | p[3];
}

bool critical(std::uint32_t type) {
    return ((type >> 24U) & 0x20U) == 0;
}

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int p = int{a} + int{b} - int{c};
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) {
        return a;
    }
    return pb <= pc ? b : c;
}

// Undoes one row's filter in place; `prior` is the row above (zeros for the first).
bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
              std::size_t pixelBytes) {
    if (filter > kMaxFilter) {
        return false;
    }
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint8_t left = i >= pixelBytes ? row[i - pixelBytes] : 0;
        const std::uint8_t up = prior[i];
        const std::uint8_t corner = i >= pixelBytes ? prior[i - pixelBytes] : 0;
        std::uint8_t add = 0;
        switch (filter) {
            case 1:
                add = left;
                break;
            case 2:
                add = up;
                break;
            case 3:
                add = static_cast<std::uint8_t>((unsigned{left} + unsigned{up}) / 2);
                break;
            case 4:
                add = paeth(left, up, corner);
                break;
            default:
                break;
        }
        row[i] = static_cast<std::uint8_t>(row[i] + add);
    }
    return true;
}

struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7 = {
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

std::uint32_t passExtent(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
    return size > start ? (size - start + step - 1) / step : 0;
}

// Copies pixel `from` of a pass row to pixel `to` of an image row, `bits` per pixel.
void placePixel(const std::uint8_t* in, std::uint32_t from, std::uint8_t* out, std::uint64_t to, std::uint32_t bits) {
    if (bits >= 8) {
        const std::uint32_t bytes = bits / 8;
        std::memcpy(out + to * bytes, in + std::uint64_t{from} * bytes, bytes);
        return;
    }
    const std::uint32_t perByte = 8 / bits;
    const std::uint32_t mask = (1U << bits) - 1;
    const std::uint32_t value = (in[from / perByte] >> (8 - bits * (from % perByte + 1))) & mask;
    const std::uint32_t shift = 8 - bits * static_cast<std::uint32_t>(to % perByte + 1);
    std::uint8_t& target = out[to / perByte];
    target = static_cast<std::uint8_t>((target & ~(mask << shift)) | (value << shift));
}

}  // namespace

struct PngDecoder::Source {
    std::span<const std::uint8_t> memory;
    std::size_t memoryAt = 0;
    std::FILE* stream = nullptr;

    int chunks = 0;
    std::uint64_t keptBytes = 0;  // ancillary chunk bytes, against the cache limit
    bool seenPlte = false;
    bool seenTrns = false;
    bool idatEnded = false;  // a chunk other than IDAT followed the image data
    std::vector<std::uint8_t> plte;
    std::vector<std::uint8_t> trns;
    bool droppedChunk = false;  // the last ancillary chunk read had a wrong checksum

    // The image data: bytes left in the current IDAT, and the inflater.
    std::uint32_t idatLeft = 0;
    std::uint32_t idatCrc = 0;
    // The last IDAT's stored checksum, read but not yet judged (or cut off).
    bool crcPending = false;
    bool crcCut = false;
    std::uint32_t storedCrc = 0;
    z_stream z{};
    bool inflating = false;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> prior;  // the row above, unfiltered (non-interlaced rows)

    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() {
        if (inflating) {
            inflateEnd(&z);
        }
    }

    std::size_t read(std::uint8_t* into, std::size_t count) {
        if (stream != nullptr) {
            return std::fread(into, 1, count, stream);
        }
        const std::size_t got = std::min(count, memory.size() - memoryAt);
        if (got > 0) {
            std::memcpy(into, memory.data() + memoryAt, got);
        }
        memoryAt += got;
        return got;
    }
    bool readAll(std::uint8_t* into, std::size_t count) { return read(into, count) == count; }
};

namespace {

struct ChunkHead {
    std::uint32_t length = 0;
    std::uint32_t type = 0;
};

PngFailure readChunkHead(PngDecoder::Source& source, ChunkHead& head) {
    std::array<std::uint8_t, 8> bytes{};
    if (!source.readAll(bytes.data(), bytes.size())) {
        return PngFailure::truncated;
    }
    head.length = bigEndian32(bytes.data());
    head.type = bigEndian32(bytes.data() + 4);
    if (++source.chunks > kPngChunkCountLimit) {
        return PngFailure::tooLarge;
    }
    if (head.length > kMaxChunkLength) {
        return PngFailure::corrupt;
    }
    return PngFailure::none;
}

std::uint32_t crcOf(std::uint32_t type, std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 4> name = {static_cast<std::uint8_t>(type >> 24U), static_cast<std::uint8_t>(type >> 16U),
                                        static_cast<std::uint8_t>(type >> 8U), static_cast<std::uint8_t>(type)};
    uLong crc = crc32(0L, name.data(), 4);
    if (!data.empty()) {
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    }
    return static_cast<std::uint32_t>(crc);
}

// Reads a chunk's data and checksum; a critical chunk's checksum must match, an
// ancillary chunk whose checksum does not is dropped (as libspng drops it).
PngFailure readChunkBody(PngDecoder::Source& source, const ChunkHead& head, std::vector<std::uint8_t>& data) {
    try {
        data.resize(head.length);
    } catch (const std::bad_alloc&) {
        return PngFailure::outOfMemory;
    }
    std::array<std::uint8_t, 4> crc{};
    if (!source.readAll(data.data(), data.size()) || !source.readAll(crc.data(), crc.size())) {
        return PngFailure::truncated;
    }
    const bool intact = bigEndian32(crc.data()) == crcOf(head.type, data);
    if (critical(head.type) && !intact) {
        return PngFailure::badCrc;
    }
    source.droppedChunk = !intact;
    return PngFailure::none;
}

// Reads past an ancillary chunk too large to keep, data and checksum.
PngFailure skipChunk(PngDecoder::Source& source, const ChunkHead& head) {
    std::array<std::uint8_t, kInputPiece> piece{};
    std::uint64_t left = std::uint64_t{head.length} + 4;
    while (left > 0) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        if (!source.readAll(piece.data(), count)) {
            return PngFailure::truncated;
        }
        left -= count;
    }
    return PngFailure::none;
}

// How many bytes a zlib stream inflates to, counted up to `limit` + 1.
std::uint64_t inflatedSize(std::span<const std::uint8_t> packed, std::uint64_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return 0;
    }
    std::array<std::uint8_t, kInputPiece> out{};
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    std::uint64_t total = 0;
    int result = Z_OK;
    while (result == Z_OK && total <= limit) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        total += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    return total;
}

// An ancillary chunk within the size limit: measured against the cache limit, then
// dropped; compressed text
// and color profiles count as the size they inflate to.
PngFailure measureAncillary(PngDecoder::Source& source, const ChunkHead& head, std::span<const std::uint8_t> data) {
    source.keptBytes += head.length;
    if (source.keptBytes > kPngChunkCacheLimit) {
        return PngFailure::tooLarge;
    }
    if (head.type == kZtxt || head.type == kIccp) {
        const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
        if (nul != data.end() && data.end() - nul > 2) {
            const std::span<const std::uint8_t> packed(nul + 2, data.end());
            if (inflatedSize(packed, kPngChunkSizeLimit) > kPngChunkSizeLimit) {
                return PngFailure::tooLarge;
            }
        }
    }
    return PngFailure::none;
}

PngFailure readIhdr(PngDecoder::Source& source, std::optional<std::uint64_t> sourceBytes, PngHeader& header) {
    ChunkHead head;
    if (const PngFailure failure = readChunkHead(source, head); failure != PngFailure::none) {
        return failure;
    }
    if (head.length != kIhdrLength) {
        return PngFailure::corrupt;
    }
    if (head.type != kIhdr) {
        return PngFailure::badChunkOrder;
    }
    std::array<std::uint8_t, kIhdrLength + 4> data{};
    if (!source.readAll(data.data(), data.size())) {
        return PngFailure::truncated;
    }
    PngIhdrFields fields{bigEndian32(data.data()), bigEndian32(data.data() + 4), data[9], data[8], data[12] == 1};
    if (fields.width == 0 || fields.height == 0 || fields.width > kMaxChunkLength || fields.height > kMaxChunkLength) {
        return PngFailure::corrupt;
    }
    if (fields.width > kPngMaxDimension || fields.height > kPngMaxDimension) {
        return PngFailure::tooLarge;  // before the type and depth, as libspng
    }
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) {
        return PngFailure::unsupportedType;
    }
    // The fields are judged before the checksum, as libspng does.
    const PngFailure failure = headerFromIhdr(fields, sourceBytes, header);
    if (failure == PngFailure::unsupportedType) {
        return failure;
    }
    const std::span<const std::uint8_t> fieldBytes(data.data(), kIhdrLength);
    return bigEndian32(data.data() + kIhdrLength) != crcOf(kIhdr, fieldBytes) ? PngFailure::badCrc : failure;
}

// A grey or true-color tRNS: one or three 16-bit samples (values beyond the depth are
// kept, as libspng keeps them).
bool keyHasItsSize(std::span<const std::uint8_t> data, const PngHeader& header) {
    const std::size_t samples = header.colorType == PngColorType::grey ? 1 : 3;
    return data.size() == 2 * samples;
}

// A chunk's type before the image data, judged before its data is read: IHDR again or
// IEND are out of order, a PLTE too long for 256 entries corrupt, other critical chunks
// unknown.
PngFailure checkTypeBeforeData(const ChunkHead& head) {
    if (head.type == kIhdr || head.type == kIend) {
        return PngFailure::badChunkOrder;
    }
    if (head.type == kPlte) {
        // No more than 256 entries: nothing larger is read in.
        return head.length > 3 * kPaletteEntries ? PngFailure::corrupt : PngFailure::none;
    }
    return critical(head.type) ? PngFailure::unsupportedType : PngFailure::none;
}

// A chunk before the image data: PLTE and tRNS are kept, their order checked.
PngFailure takeChunkBeforeData(PngDecoder::Source& source, const PngHeader& header, const ChunkHead& head,
                               std::vector<std::uint8_t>& data) {
    if (head.type == kIhdr || head.type == kIend) {
        return PngFailure::badChunkOrder;
    }
    if (head.type == kPlte) {
        if (source.seenPlte || source.seenTrns) {
            return PngFailure::badChunkOrder;
        }
        const bool grey = header.colorType == PngColorType::grey || header.colorType == PngColorType::greyAlpha;
        if (grey || data.empty() || data.size() % 3 != 0 || data.size() > 3 * kPaletteEntries ||
            (header.colorType == PngColorType::palette && data.size() / 3 > (1U << header.bitDepth))) {
            return PngFailure::corrupt;
        }
        source.seenPlte = true;
        source.plte = std::move(data);
        return PngFailure::none;
    }
    if (head.type == kTrns) {
        if (source.seenTrns) {
            return PngFailure::badChunkOrder;
        }
        switch (header.colorType) {
            case PngColorType::palette:
                if (!source.seenPlte) {
                    return PngFailure::badChunkOrder;
                }
                if (data.size() > source.plte.size() / 3) {
                    return PngFailure::corrupt;
                }
                break;
            case PngColorType::grey:
            case PngColorType::trueColor:
                if (!keyHasItsSize(data, header)) {
                    return PngFailure::none;  // dropped, as libspng drops it
                }
                break;
            default:
                return PngFailure::corrupt;
        }
        source.seenTrns = true;
        source.trns = std::move(data);
        return PngFailure::none;
    }
    if (critical(head.type)) {
        return PngFailure::unsupportedType;
    }
    return measureAncillary(source, head, data);
}

}  // namespace

PngDecoder::PngDecoder() : source_(std::make_unique<Source>()) {}
PngDecoder::~PngDecoder() = default;
PngDecoder::PngDecoder(PngDecoder&&) noexcept = default;

PngFailure PngDecoder::openMemory(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return PngFailure::notPng;
    }
    source_ = std::make_unique<Source>();
    source_->memory = bytes;
    return readHeader(bytes.size());
}

PngFailure PngDecoder::openStream(std::FILE* stream, std::optional<std::uint64_t> sourceBytes) {
    source_ = std::make_unique<Source>();
    source_->stream = stream;
    return readHeader(sourceBytes);
}

PngFailure PngDecoder::readHeader(std::optional<std::uint64_t> sourceBytes) {
    std::array<std::uint8_t, kPngSignature.size()> start{};
    const std::size_t got = source_->read(start.data(), start.size());
    if (got < start.size()) {
        return startsLikePng(std::span<const std::uint8_t>(start.data(), got)) ? PngFailure::truncated
                                                                               : PngFailure::notPng;
    }
    if (!startsLikePng(start)) {
        return PngFailure::notPng;
    }
    if (const PngFailure failure = readIhdr(*source_, sourceBytes, header_); failure != PngFailure::none) {
        return failure;
    }
    if (const PngFailure failure = readTables(); failure != PngFailure::none) {
        return failure;
    }
    opened_ = true;
    return PngFailure::none;
}

// Reads the chunks up to the first IDAT, then the palette (or the grey ramp) and tRNS.
PngFailure PngDecoder::readTables() {
    Source& source = *source_;
    for (;;) {
        ChunkHead head;
        if (const PngFailure failure = readChunkHead(source, head); failure != PngFailure::none) {
            return failure;
        }
        if (head.type == kIdat) {
            source.idatLeft = head.length;
            break;
        }
        if (const PngFailure failure = checkTypeBeforeData(head); failure != PngFailure::none) {
            return failure;
        }
        if (head.length > kPngChunkSizeLimit && !critical(head.type)) {
            if (const PngFailure failure = skipChunk(source, head); failure != PngFailure::none) {
                return failure;
            }
            continue;
        }
        std::vector<std::uint8_t> data;
        if (const PngFailure failure = readChunkBody(source, head, data); failure != PngFailure::none) {
            return failure;
        }
        if (source.droppedChunk) {
            continue;
        }
        if (const PngFailure failure = takeChunkBeforeData(source, header_, head, data); failure != PngFailure::none) {
            return failure;
        }
    }
    if (header_.colorType == PngColorType::palette) {
        if (!source.seenPlte) {
            return PngFailure::badChunkOrder;
        }
        tableFromPalette(source.plte, header_);
    } else if (header_.indexed()) {
        fillGreyRamp(header_);
    }
    if (!source.seenTrns) {
        return PngFailure::none;
    }
    const std::vector<std::uint8_t>& t = source.trns;
    auto sample = [&t](std::size_t at) {
        return at + 1 < t.size() ? static_cast<std::uint16_t>((t[at] << 8U) | t[at + 1]) : std::uint16_t{0};
    };
    const bool palette = header_.colorType == PngColorType::palette;
    readTransparency(t.data(), palette ? static_cast<std::uint32_t>(t.size()) : 0U, sample(0),
                     {sample(0), sample(2), sample(4)});
    return PngFailure::none;
}

std::optional<std::uint64_t> PngDecoder::storedImageBytes() const {
    if (!header_.interlaced) {
        return 0;
    }
    const std::uint64_t bits = std::uint64_t{channelCount(header_.colorType)} * header_.bitDepth;
    return checkedMul(rowBytes(header_.width, bits), header_.height);
}

namespace {

// An IDAT chunk's checksum, judged once its data has gone through the inflater (as
// libspng: damaged image data fails as corrupt before its checksum is seen).
PngFailure settleChecksum(PngDecoder::Source& source) {
    if (!source.crcPending) {
        return PngFailure::none;
    }
    source.crcPending = false;
    if (source.crcCut) {
        return PngFailure::truncated;
    }
    return source.storedCrc == source.idatCrc ? PngFailure::none : PngFailure::badCrc;
}

// The next piece of the image data into the inflater's input, across IDAT chunks.
PngFailure refillInput(PngDecoder::Source& source) {
    if (const PngFailure failure = settleChecksum(source); failure != PngFailure::none) {
        return failure;
    }
    while (source.idatLeft == 0) {
        if (source.idatEnded) {
            return PngFailure::truncated;
        }
        ChunkHead head;
        if (const PngFailure failure = readChunkHead(source, head); failure != PngFailure::none) {
            return failure;
        }
        if (head.type != kIdat) {
            source.idatEnded = true;
            return PngFailure::truncated;  // the image data ends before the image
        }
        source.idatLeft = head.length;
        source.idatCrc = crcOf(kIdat, {});
    }
    const std::size_t piece = std::min<std::size_t>(source.idatLeft, kInputPiece);
    source.input.resize(piece);
    if (!source.readAll(source.input.data(), piece)) {
        return PngFailure::truncated;
    }
    source.idatCrc = static_cast<std::uint32_t>(crc32(source.idatCrc, source.input.data(), static_cast<uInt>(piece)));
    source.idatLeft -= static_cast<std::uint32_t>(piece);
    if (source.idatLeft == 0) {
        std::array<std::uint8_t, 4> crc{};
        source.crcCut = !source.readAll(crc.data(), crc.size());
        source.storedCrc = bigEndian32(crc.data());
        source.crcPending = true;
    }
    source.z.next_in = source.input.data();
    source.z.avail_in = static_cast<uInt>(piece);
    return PngFailure::none;
}

// Inflates exactly `count` bytes of image data.
PngFailure inflateExactly(PngDecoder::Source& source, std::uint8_t* into, std::size_t count) {
    source.z.next_out = into;
    source.z.avail_out = static_cast<uInt>(count);
    while (source.z.avail_out > 0) {
        if (source.z.avail_in == 0) {
            if (const PngFailure failure = refillInput(source); failure != PngFailure::none) {
                return failure;
            }
        }
        const int result = inflate(&source.z, Z_NO_FLUSH);
        if (result == Z_STREAM_END && source.z.avail_out > 0) {
            return PngFailure::truncated;
        }
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            return result == Z_MEM_ERROR ? PngFailure::outOfMemory : PngFailure::corrupt;
        }
    }
    return PngFailure::none;
}

// Inflates one filtered row of `bytes` bytes into `row` and undoes its filter.
PngFailure inflateRow(PngDecoder::Source& source, std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
                      std::size_t pixelBytes) {
    std::uint8_t filter = 0;
    if (const PngFailure failure = inflateExactly(source, &filter, 1); failure != PngFailure::none) {
        return failure;
    }
    if (const PngFailure failure = inflateExactly(source, row, bytes); failure != PngFailure::none) {
        return failure;
    }
    return unfilter(filter, row, prior, bytes, pixelBytes) ? PngFailure::none : PngFailure::corrupt;
}

// The seven passes of an interlaced image, placed into `image` (rows of `stride`).
PngFailure inflateInterlaced(PngDecoder::Source& source, const PngHeader& header, std::uint32_t bits,
                             std::vector<std::uint8_t>& image) {
    const std::uint64_t stride = rowBytes(header.width, bits);
    const std::size_t pixelBytes = std::max<std::uint32_t>(1, bits / 8);
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> prior;
    for (const Pass& pass : kAdam7) {
        const std::uint32_t columns = passExtent(header.width, pass.x0, pass.dx);
        const std::uint32_t lines = passExtent(header.height, pass.y0, pass.dy);
        if (columns == 0 || lines == 0) {
            continue;
        }
        const std::size_t bytes = rowBytes(columns, bits);
        row.assign(bytes, 0);
        prior.assign(bytes, 0);
        for (std::uint32_t line = 0; line < lines; ++line) {
            if (const PngFailure failure = inflateRow(source, row.data(), prior.data(), bytes, pixelBytes);
                failure != PngFailure::none) {
                return failure;
            }
            std::uint8_t* target = image.data() + (std::uint64_t{pass.y0} + std::uint64_t{line} * pass.dy) * stride;
            for (std::uint32_t i = 0; i < columns; ++i) {
                placePixel(row.data(), i, target, std::uint64_t{pass.x0} + std::uint64_t{i} * pass.dx, bits);
            }
            std::swap(row, prior);
        }
    }
    return PngFailure::none;
}

// Reads the rest of the current IDAT chunk (image data the rows did not need) and
// judges its checksum.
PngFailure drainImageData(PngDecoder::Source& source) {
    while (source.idatLeft > 0) {
        source.z.avail_in = 0;
        if (const PngFailure failure = refillInput(source); failure != PngFailure::none) {
            return failure;
        }
    }
    return settleChecksum(source);
}

// IEND: empty, and its checksum right when present (libspng accepts a file cut there).
PngFailure endChunk(PngDecoder::Source& source, const ChunkHead& head) {
    if (head.length != 0) {
        return PngFailure::corrupt;
    }
    std::array<std::uint8_t, 4> crc{};
    if (!source.readAll(crc.data(), crc.size())) {
        return PngFailure::none;
    }
    return bigEndian32(crc.data()) == crcOf(kIend, {}) ? PngFailure::none : PngFailure::badCrc;
}

}  // namespace

PngFailure PngDecoder::startRows(std::uint64_t memoryBudget) {
    if (!opened_ || plan_) {
        return PngFailure::corrupt;
    }
    const auto stored = storedImageBytes();
    if (!stored || *stored > memoryBudget) {
        return PngFailure::outOfMemory;
    }
    const std::uint32_t storedBits = channelCount(header_.colorType) * header_.bitDepth;
    Source& source = *source_;
    try {
        plan_ = std::make_unique<PngRowPlan>(planRows(header_, foldedEntries_, keyColor_));
        const std::uint64_t rowSize = rowBytes(header_.width, storedBits);
        stored_.assign(header_.interlaced ? *stored : rowSize, 0);
        source.prior.assign(header_.interlaced ? 0 : rowSize, 0);
        source.input.reserve(kInputPiece);
    } catch (const std::bad_alloc&) {
        return PngFailure::outOfMemory;
    }
    if (inflateInit(&source.z) != Z_OK) {
        return PngFailure::outOfMemory;
    }
    source.inflating = true;
    source.idatCrc = crcOf(kIdat, {});
    if (header_.interlaced) {
        return inflateInterlaced(source, header_, storedBits, stored_);
    }
    return PngFailure::none;
}

const std::uint8_t* PngDecoder::nextStoredRow(PngFailure& failure) {
    if (header_.interlaced) {
        const std::size_t storedStride = stored_.size() / header_.height;
        return stored_.data() + std::size_t{nextRow_} * storedStride;
    }
    Source& source = *source_;
    const std::size_t pixelBytes = std::max<std::uint32_t>(1, channelCount(header_.colorType) * header_.bitDepth / 8);
    failure = inflateRow(source, stored_.data(), source.prior.data(), stored_.size(), pixelBytes);
    if (failure != PngFailure::none) {
        return nullptr;
    }
    std::memcpy(source.prior.data(), stored_.data(), stored_.size());
    return stored_.data();
}

PngFailure PngDecoder::finish() {
    if (!plan_ || nextRow_ != header_.height) {
        return PngFailure::corrupt;
    }
    stored_ = std::vector<std::uint8_t>();
    Source& source = *source_;
    // The rest of the image data, then the chunks up to IEND: a file cut there is
    // truncated too.
    if (const PngFailure failure = drainImageData(source); failure != PngFailure::none) {
        return failure;
    }
    bool afterData = false;
    for (;;) {
        ChunkHead head;
        if (const PngFailure failure = readChunkHead(source, head); failure != PngFailure::none) {
            return failure;
        }
        if (head.type == kIdat && !afterData) {
            source.idatLeft = head.length;
            source.idatCrc = crcOf(kIdat, {});
            if (const PngFailure failure = drainImageData(source); failure != PngFailure::none) {
                return failure;
            }
            continue;
        }
        afterData = true;
        if (head.type == kIend) {
            return endChunk(source, head);
        }
        if (head.length > kPngChunkSizeLimit && !critical(head.type)) {
            if (const PngFailure failure = skipChunk(source, head); failure != PngFailure::none) {
                return failure;
            }
            continue;
        }
        if (critical(head.type)) {
            return head.type == kIhdr || head.type == kPlte || head.type == kIdat ? PngFailure::badChunkOrder
                                                                                  : PngFailure::unsupportedType;
        }
        if (head.type == kTrns) {
            return PngFailure::badChunkOrder;
        }
        std::vector<std::uint8_t> data;
        if (const PngFailure failure = readChunkBody(source, head, data); failure != PngFailure::none) {
            return failure;
        }
        if (const PngFailure failure = measureAncillary(source, head, data); failure != PngFailure::none) {
            return failure;
        }
    }
}

}  // namespace ZEM_PNG_FORM
}  // namespace zem
