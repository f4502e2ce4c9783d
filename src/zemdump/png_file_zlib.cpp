// writePng with zlib alone (hosts without libpng, such as the Windows build): 8-bit RGB
// or RGBA, every row unfiltered, the deflate stream cut into IDAT chunks as it comes.
#include <zlib.h>

#include <array>
#include <cstdio>

#include "images.hpp"
#include "platform/file.hpp"
#include "platform/replacing_file.hpp"

namespace zemdump {

namespace {

constexpr std::size_t kRgba = 4;
constexpr std::size_t kRgb = 3;
constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColorRgb = 2;
constexpr std::uint8_t kColorRgba = 6;
constexpr std::uint8_t kFilterNone = 0;
constexpr std::size_t kHeaderBytes = 13;
constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

void putBig32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// One chunk: length, type, data, CRC of type and data.
bool writeChunk(std::FILE* file, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, 4> word{};
    putBig32(word.data(), static_cast<std::uint32_t>(size));
    const auto* typeBytes = reinterpret_cast<const Bytef*>(type);
    uLong crc = crc32(0L, typeBytes, 4);
    if (size > 0) {
        crc = crc32(crc, data, static_cast<uInt>(size));
    }
    bool ok = std::fwrite(word.data(), 1, 4, file) == 4 && std::fwrite(type, 1, 4, file) == 4;
    ok = ok && (size == 0 || std::fwrite(data, 1, size, file) == size);
    putBig32(word.data(), static_cast<std::uint32_t>(crc));
    return ok && std::fwrite(word.data(), 1, 4, file) == 4;
}

bool writeHeader(std::FILE* file, const RgbaImage& image, bool opaque) {
    std::array<std::uint8_t, kHeaderBytes> header{};
    putBig32(header.data(), image.width);
    putBig32(header.data() + 4, image.height);
    header[8] = kBitDepth;
    header[9] = opaque ? kColorRgb : kColorRgba;
    return std::fwrite(kSignature.data(), 1, kSignature.size(), file) == kSignature.size() &&
           writeChunk(file, "IHDR", header.data(), header.size());
}

// Deflates what `stream` holds, writing an IDAT chunk whenever the output fills (and the
// rest when `flush` is Z_FINISH).
bool deflateInto(std::FILE* file, z_stream& stream, std::uint8_t* out, int flush) {
    int status = Z_OK;
    do {
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(kChunkBytes);
        status = deflate(&stream, flush);
        if (status == Z_STREAM_ERROR) {
            return false;
        }
        const std::size_t produced = kChunkBytes - stream.avail_out;
        if (produced > 0 && !writeChunk(file, "IDAT", out, produced)) {
            return false;
        }
    } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    return true;
}

// The rows, each behind its filter byte, as one deflate stream.
bool writeImageData(std::FILE* file, const RgbaImage& image, bool opaque) {
    const std::size_t channels = opaque ? kRgb : kRgba;
    std::vector<std::uint8_t> row(1 + std::size_t{image.width} * channels);
    std::vector<std::uint8_t> out(kChunkBytes);
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
        return false;
    }
    bool ok = true;
    for (std::uint32_t y = 0; ok && y < image.height; ++y) {
        row[0] = kFilterNone;
        const std::uint8_t* source = image.rgba.data() + std::size_t{y} * image.width * kRgba;
        for (std::size_t x = 0; x < image.width; ++x) {
            for (std::size_t c = 0; c < channels; ++c) {
                row[1 + x * channels + c] = source[x * kRgba + c];
            }
        }
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        ok = deflateInto(file, stream, out.data(), Z_NO_FLUSH);
    }
    ok = ok && deflateInto(file, stream, out.data(), Z_FINISH);
    deflateEnd(&stream);
    return ok;
}

}  // namespace

bool writePng(const std::string& path, const RgbaImage& image, bool opaque, std::string& error) {
    // Written whole: a temporary file beside `path`, put in its place once complete.
    zem::ReplacingFile output = zem::ReplacingFile::create(path);
    if (!output) {
        error = "cannot write '" + path + "'";
        return false;
    }
    zem::File file = output.takeFile();
    const bool written = writeHeader(file.get(), image, opaque) && writeImageData(file.get(), image, opaque) &&
                         writeChunk(file.get(), "IEND", nullptr, 0);
    if (!file.close() || !written || !output.commit()) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace zemdump
