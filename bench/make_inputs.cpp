// Writes the inputs of bench/compare.sh, deterministically: a 24-bit BMP (gradient
// plus noise), an 8-bit indexed sprite sheet with background index 0, and a 1-bit
// sheet, each SIDE x SIDE pixels, and each also as a PNG of the same picture (true
// color, 8-bit palette, 1-bit palette; written through libspng).
#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as BMP stores its integers. Bits above the low 16 are lost in the cast, so put32
// splits its value before calling this.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Returns only the 54 fixed bytes. The pixel offset already counts 4 bytes per color, so the
// caller must append exactly that many table entries before the rows: 256 colors give 54 + 1024 =
// 1078.
Bytes header(std::uint32_t side, std::uint32_t bits, std::uint32_t colors, std::uint32_t stride) {
    Bytes out = {'B', 'M'};
    const std::uint32_t offset = 54 + 4 * colors;
    put32(out, offset + stride * side);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, side);
    put32(out, side);
    put16(out, 1);
    put16(out, bits);
    put32(out, 0);
    put32(out, stride * side);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, colors);
    put32(out, 0);
    return out;
}

// The PNG of the same picture as a BMP whose header is `head` (its color table at
// byte 54 for `bits` up to 8) and whose rows, bottom row first, are `rows`.
bool writePng(const std::string& path, const Bytes& head, const Bytes& rows, std::uint32_t stride, std::uint32_t side,
              std::uint32_t bits) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
    spng_ctx* ctx = context.get();
    // PNG counts bits per channel, so a 24-bit picture becomes depth 8 true color, while 8 and 1
    // stay as they are with an indexed color type.
    spng_ihdr ihdr{side,
                   side,
                   static_cast<std::uint8_t>(bits == 24 ? 8 : bits),
                   static_cast<std::uint8_t>(bits == 24 ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_INDEXED),
                   0,
                   0,
                   0};
    spng_set_ihdr(ctx, &ihdr);
    if (bits <= 8) {
        spng_plte plte{};
        plte.n_entries = 1U << bits;
        for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
            // A BMP table entry is blue, green, red and a spare byte; the PNG entry wants red
            // first.
            const std::uint8_t* e = head.data() + 54 + 4 * i;
            plte.entries[i] = {e[2], e[1], e[0], 255};
        }
        spng_set_plte(ctx, &plte);
    }
    // PNG rows are not padded to 4 bytes as BMP rows are: 100 one-bit pixels take 13 bytes here
    // and 16 in the BMP.
    const std::uint32_t pngRow = (side * bits + 7) / 8;
    Bytes image(std::size_t{pngRow} * side);
    for (std::uint32_t y = 0; y < side; ++y) {
        // The BMP's first stored row is the bottom one, so the top PNG row, y = 0, is read from
        // row side - 1.
        const std::uint8_t* in = rows.data() + std::size_t{side - 1 - y} * stride;
        std::uint8_t* out = image.data() + std::size_t{y} * pngRow;
        for (std::uint32_t b = 0; b < pngRow; ++b) {
            // Swaps blue and red within each pixel: b = 3, 4, 5 read bytes 5, 4, 3. Indexed rows
            // are copied unchanged, since both formats put the leftmost pixel in the high bits.
            out[b] = bits == 24 ? in[b - b % 3 + 2 - b % 3] : in[b];
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || spng_set_png_file(ctx, f) != 0 ||
        spng_encode_image(ctx, image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        if (f != nullptr) {
            std::fclose(f);
        }
        return false;
    }
    context.reset();
    // libspng leaves a FILE given to it open, so it is closed here, and a failed final flush makes
    // the result false.
    return std::fclose(f) == 0;
}

// Calls pixel once for each byte of a row, padding included, with the byte's position as both x
// and byte. As a plain function pointer it accepts only lambdas without captures. The path must
// end in a four-character extension, which is replaced by .png for the second file.
bool writeFile(const std::string& path, const Bytes& head, std::uint32_t stride, std::uint32_t side,
               std::uint8_t (*pixel)(std::uint32_t x, std::uint32_t y, std::uint32_t byte), std::uint32_t bits) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    std::fwrite(head.data(), 1, head.size(), f);
    Bytes rows(std::size_t{stride} * side);
    for (std::uint32_t y = 0; y < side; ++y) {
        std::uint8_t* row = rows.data() + std::size_t{y} * stride;
        for (std::uint32_t b = 0; b < stride; ++b) {
            row[b] = pixel(b, y, b);
        }
    }
    std::fwrite(rows.data(), 1, rows.size(), f);
    const std::string pngPath = path.substr(0, path.size() - 4) + ".png";
    return std::fclose(f) == 0 && writePng(pngPath, head, rows, stride, side, bits);
}

// A hash of the coordinates with no state, so a value does not depend on the order of calls.
// Unsigned overflow is intended, and the shifts bring high bits down into the low ones that the
// caller keeps.
std::uint32_t noise(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 374761393U + y * 668265263U;
    h = (h ^ (h >> 13)) * 1274126177U;
    return h ^ (h >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_inputs DIR SIDE\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto side = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));

    // Rounds up to a multiple of 4: side 101 gives 303 bytes, stored as 304.
    const std::uint32_t stride24 = (side * 3 + 3) & ~3U;
    const bool ok24 = writeFile(
        dir + "/big24.bmp", header(side, 24, 0, stride24), stride24, side,
        [](std::uint32_t b, std::uint32_t y, std::uint32_t) {
            const std::uint32_t x = b / 3;
            const std::uint32_t channel = b % 3;
            // Blue rises along the row, green from row to row and red along the diagonal. Adding
            // the channel to y below gives each channel its own noise, 0 to 15.
            const std::uint32_t base = channel == 0 ? x / 16 : channel == 1 ? y / 16 : (x + y) / 32;
            return static_cast<std::uint8_t>(base + (noise(x, y + channel) & 15));
        },
        24);

    Bytes head8 = header(side, 8, 256, side);
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Entries go in as blue, green, red, 0, and the casts wrap the products: entry 100 is 188,
        // 155, 20.
        head8.push_back(static_cast<std::uint8_t>(i * 7));
        head8.push_back(static_cast<std::uint8_t>(255 - i));
        head8.push_back(static_cast<std::uint8_t>(i * 13));
        head8.push_back(0);
    }
    const bool ok8 = writeFile(
        dir + "/sheet8.bmp", head8, side, side,
        [](std::uint32_t x, std::uint32_t y, std::uint32_t) {
            const std::uint32_t cx = x % 32;
            const std::uint32_t cy = y % 32;
            const std::uint32_t dx = cx > 16 ? cx - 16 : 16 - cx;
            const std::uint32_t dy = cy > 16 ? cy - 16 : 16 - cy;
            // Discs take indices 1 to 60 and so never collide with the background 0. The index
            // changes from cell to cell and every 4 columns within one: cell column 2, cell row 3,
            // cx 16 gives 1 + (2 + 21 + 4) % 60 = 28.
            return static_cast<std::uint8_t>(dx * dx + dy * dy < 150 ? 1 + (x / 32 + y / 32 * 7 + cx / 4) % 60 : 0);
        },
        8);

    Bytes head1 = header(side, 1, 2, ((side + 31) / 32) * 4);
    // The two palette entries: black, then white.
    for (const int v : {0, 0, 0, 0, 255, 255, 255, 0}) {
        head1.push_back(static_cast<std::uint8_t>(v));
    }
    const bool ok1 = writeFile(
        dir + "/sheet1.bmp", head1, ((side + 31) / 32) * 4, side,
        [](std::uint32_t b, std::uint32_t y, std::uint32_t) {
            // Each byte is eight pixels, and 0x3C sets the middle four to white. Every third byte
            // is marked, and the marks shift by one byte every four rows: bytes 0, 3, 6 in row 0,
            // then 2, 5, 8 in row 4.
            return static_cast<std::uint8_t>((y / 4 + b) % 3 == 0 ? 0x3C : 0x00);
        },
        1);
    // All three pictures are attempted even if an earlier one fails; the status is 0 only when
    // each succeeded.
    return ok24 && ok8 && ok1 ? 0 : 1;
}
