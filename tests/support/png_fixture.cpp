/*
 * Builds PNG files with libspng's encoder, from a fixture or as a blank image of a given size, and
 * derives from a fixture the BMP that should show the same colors. A second group works on
 * finished files: splitPngChunks takes one apart into chunks, and joinPngChunks writes chunks back
 * behind a signature, so a test can alter a file between the two. Encoder errors become exceptions
 * through check, and the contexts and buffers are held by smart pointers so that a throw releases
 * them.
 */
#include "support/png_fixture.hpp"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zem::test {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct EncoderDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

std::uint16_t sampleAt(const PngFixture& f, std::size_t index) {
    return index < f.samples.size() ? f.samples[index] : std::uint16_t{0};
}

// The rows as libspng's encoder takes them: samples packed from the high bits of each
// byte below 8 bits, 16-bit samples in the host's byte order.
Bytes packImage(const PngFixture& f) {
    const std::uint32_t channels = pngChannels(f.colorType);
    // Computed in 64 bits, since width times channels times depth can exceed 32 bits.
    const std::uint64_t rowBits = std::uint64_t{f.width} * channels * f.bitDepth;
    const std::size_t rowBytes = static_cast<std::size_t>((rowBits + 7) / 8);
    Bytes image(rowBytes * f.height, 0);
    for (std::uint32_t y = 0; y < f.height; ++y) {
        std::uint8_t* row = image.data() + y * rowBytes;
        // Counts samples, not pixels: an RGB row of 4 pixels has 12.
        for (std::uint32_t i = 0; i < f.width * channels; ++i) {
            const std::uint16_t value = sampleAt(f, std::size_t{y} * f.width * channels + i);
            if (f.bitDepth == 16) {
                const std::uint16_t host = value;
                std::memcpy(row + 2 * i, &host, 2);
            } else if (f.bitDepth == 8) {
                row[i] = static_cast<std::uint8_t>(value);
            } else {
                const std::uint32_t bitPos = i * f.bitDepth;
                // At depth 2 the second sample has bitPos 2 and shift 4, so value 3 sets 0x30 in
                // the first byte.
                const std::uint32_t shift = 8 - f.bitDepth - bitPos % 8;
                const std::uint32_t mask = (1U << f.bitDepth) - 1;
                row[bitPos / 8] = static_cast<std::uint8_t>(row[bitPos / 8] | ((value & mask) << shift));
            }
        }
    }
    return image;
}

// libspng returns 0 on success; the step name in the message tells which call failed.
void check(int error, const char* step) {
    if (error != 0) {
        throw std::runtime_error(std::string("PNG fixture: ") + step + ": " + spng_strerror(error));
    }
}

// PNG stores its integers high byte first, so bytes 0, 0, 1, 2 read as 258.
std::uint32_t get32be(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24U) | (std::uint32_t{p[1]} << 16U) | (std::uint32_t{p[2]} << 8U) | p[3];
}

void put32be(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

// Samples per pixel: 3 for RGB, 2 for gray with alpha, 4 for RGB with alpha, and 1 for gray and
// palette images.
std::uint32_t pngChannels(std::uint8_t colorType) {
    switch (colorType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

namespace {

// The PNG file an encoder context has written into its buffer.
Bytes encodedBytes(spng_ctx* ctx) {
    std::size_t length = 0;
    int error = 0;
    // The caller owns the buffer libspng hands out and must release it with free, also when the
    // check below throws.
    std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx, &length, &error), &std::free);
    check(error, "buffer");
    const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
    return Bytes(bytes, bytes + length);
}

}  // namespace

Bytes makePng(const PngFixture& f) {
    std::unique_ptr<spng_ctx, EncoderDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* ctx = context.get();
    // Must be set before encoding, or there is no buffer for encodedBytes to fetch.
    check(spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1), "buffer");
    spng_ihdr ihdr{f.width, f.height, f.bitDepth, f.colorType, 0, 0, static_cast<std::uint8_t>(f.interlaced ? 1 : 0)};
    check(spng_set_ihdr(ctx, &ihdr), "IHDR");
    if (!f.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<std::uint32_t>(f.palette.size());
        for (std::size_t i = 0; i < f.palette.size(); ++i) {
            // The libspng array holds 256 entries, so the fixture's palette must not be longer.
            // The same limit applies to paletteAlpha below.
            plte.entries[i] = {f.palette[i][0], f.palette[i][1], f.palette[i][2], 255};
        }
        check(spng_set_plte(ctx, &plte), "PLTE");
    }
    if (!f.paletteAlpha.empty() || f.keyColor) {
        spng_trns trns{};
        trns.n_type3_entries = static_cast<std::uint32_t>(f.paletteAlpha.size());
        std::copy(f.paletteAlpha.begin(), f.paletteAlpha.end(), trns.type3_alpha);
        if (f.keyColor) {
            // The first component serves as both the gray and the red key; the image's color type
            // decides which of them is written.
            trns.gray = (*f.keyColor)[0];
            trns.red = (*f.keyColor)[0];
            trns.green = (*f.keyColor)[1];
            trns.blue = (*f.keyColor)[2];
        }
        check(spng_set_trns(ctx, &trns), "tRNS");
    }
    // libspng keeps a pointer to the text until the file is written.
    std::string body = f.compressedText.value_or(std::string());
    if (f.compressedText) {
        // The struct only borrows body's characters, which is why body is declared outside this
        // block and must stay unchanged until the encode call returns.
        spng_text text{};
        std::strcpy(text.keyword, "Comment");
        text.type = SPNG_ZTXT;
        text.length = body.size();
        text.text = body.data();
        check(spng_set_text(ctx, &text, 1), "zTXt");
    }
    Bytes image = packImage(f);
    // SPNG_FMT_PNG means the samples are already in the layout of the header's color type and
    // depth, so the size must match packImage's rows. Finalizing writes the end chunk.
    check(spng_encode_image(ctx, image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), "encode");
    return encodedBytes(ctx);
}

// Encodes one zeroed row again and again, so a very large image never needs its full pixel size in
// memory.
Bytes makeBlankPng(std::uint32_t width, std::uint32_t height, std::uint8_t colorType, std::uint8_t bitDepth) {
    std::unique_ptr<spng_ctx, EncoderDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* ctx = context.get();
    check(spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1), "buffer");
    spng_ihdr ihdr{width, height, bitDepth, colorType, 0, 0, 0};
    check(spng_set_ihdr(ctx, &ihdr), "IHDR");
    // With the progressive flag this call only starts the encoder, so it takes no pixels; the rows
    // follow below.
    check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE), "start");
    const std::uint64_t rowBits = std::uint64_t{width} * pngChannels(colorType) * bitDepth;
    const Bytes row(static_cast<std::size_t>((rowBits + 7) / 8), 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const int error = spng_encode_row(ctx, row.data(), row.size());
        // The last row reports SPNG_EOI, which is success here and must not reach check, where it
        // would throw.
        if (error != SPNG_EOI) {
            check(error, "row");
        }
    }
    return encodedBytes(ctx);
}

void writePng(const std::filesystem::path& file, const PngFixture& fixture) {
    writeBytes(file, makePng(fixture));
}

// Gray and palette images become BMPs with a color table, the others 24-bit ones. Alpha samples,
// paletteAlpha and keyColor are not carried over.
BmpFixture bmpOfPng(const PngFixture& f) {
    BmpFixture bmp;
    bmp.width = static_cast<std::int32_t>(f.width);
    bmp.height = static_cast<std::int32_t>(f.height);
    const std::uint32_t channels = pngChannels(f.colorType);
    const std::size_t pixels = std::size_t{f.width} * f.height;
    bmp.pixels.resize(pixels);
    const bool indexed = f.colorType == 0 || f.colorType == 3;
    // A 16-bit sample keeps its high byte: 0xABCD becomes 0xAB.
    const auto high = [&](std::uint16_t value) {
        return static_cast<std::uint32_t>(f.bitDepth == 16 ? value >> 8U : value);
    };
    if (indexed) {
        // packRow has no 2-bit packing, so depth 2 is widened to 4; depth 16 shrinks to 8, in line
        // with the samples reduced by high.
        bmp.bitCount = static_cast<std::uint16_t>(f.bitDepth == 2 ? 4 : (f.bitDepth == 16 ? 8 : f.bitDepth));
        if (f.colorType == 3) {
            // Entries that an index of this depth cannot reach are left out: at depth 4 no more
            // than 16 are kept.
            const std::size_t entries = std::min<std::size_t>(f.palette.size(), std::size_t{1} << f.bitDepth);
            for (std::size_t i = 0; i < entries; ++i) {
                bmp.palette.push_back(bgr(f.palette[i][0], f.palette[i][1], f.palette[i][2]));
            }
        } else {
            const std::uint32_t entries = 1U << std::min<std::uint32_t>(f.bitDepth, 8);
            for (std::uint32_t v = 0; v < entries; ++v) {
                // Spreads the levels evenly from black to white: depth 2 gives 0, 85, 170 and 255.
                const auto grey = static_cast<std::uint8_t>(v * 255 / (entries - 1));
                bmp.palette.push_back(bgr(grey, grey, grey));
            }
        }
        bmp.colorsUsed = static_cast<std::uint32_t>(bmp.palette.size());
        for (std::size_t i = 0; i < pixels; ++i) {
            bmp.pixels[i] = high(sampleAt(f, i));
        }
        return bmp;
    }
    bmp.bitCount = 24;
    const bool grey = channels <= 2;
    for (std::size_t i = 0; i < pixels; ++i) {
        // A pixel starts every channels samples, which steps over the alpha sample: at 4 channels,
        // pixel 2 starts at sample 8.
        const std::size_t at = i * channels;
        const std::uint32_t red = high(sampleAt(f, at));
        const std::uint32_t green = grey ? red : high(sampleAt(f, at + 1));
        const std::uint32_t blue = grey ? red : high(sampleAt(f, at + 2));
        bmp.pixels[i] = (red << 16U) | (green << 8U) | blue;
    }
    return bmp;
}

// Skips the first 8 bytes without comparing them to the signature. A chunk that does not fit ends
// the walk, and the chunks before it are still returned.
std::vector<PngChunk> splitPngChunks(const Bytes& png) {
    std::vector<PngChunk> chunks;
    std::size_t at = kSignature.size();
    while (at + 8 <= png.size()) {
        const std::uint32_t length = get32be(png.data() + at);
        // Compares with the bytes that remain instead of adding length to at, and the first test
        // must come first: it keeps the second subtraction from wrapping on a huge length. The 4
        // bytes are the CRC.
        if (length > png.size() - at - 8 || png.size() - at - 8 - length < 4) {
            break;
        }
        PngChunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        chunk.data.assign(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        // Kept as stored, not verified, so joining the chunks again reproduces even a wrong CRC.
        chunk.crc = get32be(png.data() + at + 8 + length);
        chunks.push_back(std::move(chunk));
        // Length, type and CRC take 4 bytes each: an IHDR with 13 data bytes spans 25, so the next
        // chunk starts at 33.
        at += 12 + length;
    }
    return chunks;
}

// CRC-32 taken bit by bit over the type and then the data; the length field is not part of it.
std::uint32_t pngCrc(const std::string& type, const Bytes& data) {
    std::uint32_t crc = 0xFFFFFFFFU;
    auto feed = [&](std::uint8_t byte) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) {
            // The subtraction gives all ones when the low bit is set and 0 otherwise, so the
            // polynomial is applied only for a set bit.
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    };
    for (char c : type) {
        feed(static_cast<std::uint8_t>(c));
    }
    for (std::uint8_t b : data) {
        feed(b);
    }
    return crc ^ 0xFFFFFFFFU;
}

Bytes joinPngChunks(const std::vector<PngChunk>& chunks) {
    Bytes out(kSignature.begin(), kSignature.end());
    for (const PngChunk& chunk : chunks) {
        put32be(out, static_cast<std::uint32_t>(chunk.data.size()));
        putText(out, chunk.type);
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        // A chunk without a CRC gets the computed one. After changing the data of a split chunk,
        // clear its crc, or the old value is written and no longer matches.
        put32be(out, chunk.crc.value_or(pngCrc(chunk.type, chunk.data)));
    }
    return out;
}

}  // namespace zem::test
