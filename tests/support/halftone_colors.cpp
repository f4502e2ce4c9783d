/*
 * Rebuilds a 256-entry palette by appending its groups of colors in index order. An entry's index
 * is simply its place in that sequence, so moving, adding or dropping a color shifts the ones
 * after it. build runs once behind expectedHalftoneColors, and expectedHalftoneTable lays the same
 * colors out as bytes.
 */
#include "support/halftone_colors.hpp"

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace zem::test {

namespace {

constexpr int kCubeStep = 51;

Rgb gray(int level) {
    const auto v = static_cast<std::uint8_t>(level);
    return Rgb{v, v, v};
}

// Entries 29..232 as level digits red, green, blue; digit d stands for 51 * d.
constexpr std::string_view kCubeDigits =
    "100 200 300 400 010 110 210 310 410 510 020 120 "
    "220 320 420 520 030 130 230 330 430 530 040 140 "
    "240 340 440 540 250 350 450 001 101 201 301 401 "
    "501 011 111 211 311 411 511 021 121 221 321 421 "
    "521 031 131 231 331 431 531 041 141 241 341 441 "
    "541 151 251 351 451 551 002 102 202 302 402 502 "
    "012 112 212 312 412 512 022 122 222 322 422 032 "
    "132 232 332 432 532 042 142 342 442 542 052 152 "
    "352 452 504 405 033 313 303 403 003 113 203 413 "
    "503 023 123 213 323 423 513 133 233 333 433 533 "
    "043 143 242 343 443 543 053 153 243 353 453 553 "
    "004 103 204 304 404 013 114 214 314 414 514 024 "
    "124 223 324 424 523 034 134 234 334 434 534 044 "
    "144 244 344 444 544 054 154 253 354 454 554 104 "
    "205 305 014 115 215 315 415 515 025 125 224 325 "
    "425 524 035 135 235 335 435 535 045 145 245 345 "
    "445 545 155 254 355 455 522 252 552 225 525 255";

std::array<Rgb, 256> build() {
    std::array<Rgb, 256> c{};
    std::size_t i = 0;
    auto add = [&](Rgb rgb) {
        // Checked before the write, so a surplus color throws instead of running past the array.
        if (i >= c.size()) {
            throw std::logic_error("halftone description has too many colors");
        }
        c[i++] = rgb;
    };
    for (const Rgb rgb :
         {Rgb{0, 0, 0}, Rgb{128, 0, 0}, Rgb{0, 128, 0}, Rgb{128, 128, 0}, Rgb{0, 0, 128}, Rgb{128, 0, 128},
          Rgb{0, 128, 128}, Rgb{192, 192, 192}, Rgb{192, 220, 192}, Rgb{166, 202, 240}}) {
        add(rgb);
    }
    // Entries 10..21. The order is not sorted: 85 comes right after 41, and the values then fall
    // to 57.
    for (const int level : {4, 8, 12, 17, 22, 28, 34, 41, 85, 77, 66, 57}) {
        add(gray(level));
    }
    for (const Rgb rgb : {Rgb{129, 129, 129}, Rgb{129, 0, 0}, Rgb{0, 129, 0}, Rgb{129, 129, 0}, Rgb{0, 0, 129},
                          Rgb{129, 0, 129}, Rgb{0, 129, 129}}) {
        add(rgb);
    }
    // A group is three digits and a space, hence the step of 4; the last group has no space, so
    // only 3 characters must remain. "210" becomes 102, 51, 0.
    for (std::size_t pos = 0; pos + 3 <= kCubeDigits.size(); pos += 4) {
        auto level = [&](std::size_t k) { return static_cast<std::uint8_t>((kCubeDigits[pos + k] - '0') * kCubeStep); };
        add(Rgb{level(0), level(1), level(2)});
    }
    // Entries 233..245, following the 204 cube colors that start at 29.
    for (const int level : {193, 95, 119, 134, 150, 203, 178, 215, 221, 227, 234, 241, 248}) {
        add(gray(level));
    }
    // Entries 246..255. Pure green lands on 250 and pure blue on 252, the indices halftoneEntryOf
    // falls back to.
    for (const Rgb rgb : {Rgb{255, 251, 240}, Rgb{160, 160, 164}, Rgb{128, 128, 128}, Rgb{255, 0, 0}, Rgb{0, 255, 0},
                          Rgb{255, 255, 0}, Rgb{0, 0, 255}, Rgb{255, 0, 255}, Rgb{0, 255, 255}, Rgb{255, 255, 255}}) {
        add(rgb);
    }
    // Without this a missing color would leave black entries at the end.
    if (i != c.size()) {
        throw std::logic_error("halftone description has too few colors");
    }
    return c;
}

}  // namespace

const std::array<Rgb, 256>& expectedHalftoneColors() {
    static const std::array<Rgb, 256> colors = build();
    return colors;
}

std::array<std::uint8_t, 1024> expectedHalftoneTable() {
    // Zeroed at the start because the loop leaves the fourth byte of an entry alone: entry 9
    // becomes 240, 202, 166, 0.
    std::array<std::uint8_t, 1024> table{};
    const auto& colors = expectedHalftoneColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        table[4 * i] = colors[i].blue;
        table[4 * i + 1] = colors[i].green;
        table[4 * i + 2] = colors[i].red;
    }
    return table;
}

}  // namespace zem::test
