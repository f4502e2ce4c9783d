// The 256 colors of the halftone palette.
//
// The palette is a six-level color cube (levels 0, 51, 102, 153, 204, 255 per
// channel) wrapped in the twenty fixed system colors and a few extra grays and
// dark tones. Four cube colors have no entry of their own: (0, 51, 255),
// (0, 255, 51), (51, 0, 255) and (51, 255, 0). Entries 0-9 and 246-255 are the
// registry's fixed colors.
#include <string_view>

#include "palette/fixed_colors.hpp"
#include "palette/halftone_palette.hpp"

namespace zem {

namespace {

struct Rgb {
    std::uint8_t red, green, blue;
};

constexpr Rgb gray(std::uint8_t v) {
    return Rgb{v, v, v};
}

// Entries 10-28 (0-9 are fixed colors).
constexpr std::array<Rgb, 19> kLowEntries{{
    gray(4),     gray(8),       gray(12),    gray(17),      gray(22),      gray(28),        gray(34),
    gray(41),    gray(85),      gray(77),    gray(66),      gray(57),      {129, 129, 129}, {129, 0, 0},
    {0, 129, 0}, {129, 129, 0}, {0, 0, 129}, {129, 0, 129}, {0, 129, 129},
}};

// Entries 29-232: cube colors, each written as the levels (0-5) of red, green and
// blue; level d stands for the component 51 * d.
constexpr std::string_view kCubeLevels =
    "100 200 300 400 010 110 210 310 410 510 020 120 "   // 29-40
    "220 320 420 520 030 130 230 330 430 530 040 140 "   // 41-52
    "240 340 440 540 250 350 450 001 101 201 301 401 "   // 53-64
    "501 011 111 211 311 411 511 021 121 221 321 421 "   // 65-76
    "521 031 131 231 331 431 531 041 141 241 341 441 "   // 77-88
    "541 151 251 351 451 551 002 102 202 302 402 502 "   // 89-100
    "012 112 212 312 412 512 022 122 222 322 422 032 "   // 101-112
    "132 232 332 432 532 042 142 342 442 542 052 152 "   // 113-124
    "352 452 504 405 033 313 303 403 003 113 203 413 "   // 125-136
    "503 023 123 213 323 423 513 133 233 333 433 533 "   // 137-148
    "043 143 242 343 443 543 053 153 243 353 453 553 "   // 149-160
    "004 103 204 304 404 013 114 214 314 414 514 024 "   // 161-172
    "124 223 324 424 523 034 134 234 334 434 534 044 "   // 173-184
    "144 244 344 444 544 054 154 253 354 454 554 104 "   // 185-196
    "205 305 014 115 215 315 415 515 025 125 224 325 "   // 197-208
    "425 524 035 135 235 335 435 535 045 145 245 345 "   // 209-220
    "445 545 155 254 355 455 522 252 552 225 525 255 ";  // 221-232

constexpr std::size_t kCubeFirst = 29;
constexpr std::size_t kCubeCount = 204;
constexpr std::uint8_t kLevelStep = 51;

// Entries 233-245 (246-255 are fixed colors).
constexpr std::array<Rgb, 13> kHighEntries{{
    gray(193),
    gray(95),
    gray(119),
    gray(134),
    gray(150),
    gray(203),
    gray(178),
    gray(215),
    gray(221),
    gray(227),
    gray(234),
    gray(241),
    gray(248),
}};

static_assert(kLowFixedColors + kLowEntries.size() == kCubeFirst);
static_assert(kCubeLevels.size() == kCubeCount * 4);
static_assert(kFixedColors.size() + kLowEntries.size() + kCubeCount + kHighEntries.size() == 256);

constexpr std::uint8_t levelComponent(char digit) {
    return static_cast<std::uint8_t>(kLevelStep * static_cast<std::uint8_t>(digit - '0'));
}

constexpr void putEntry(std::array<std::uint8_t, kPaletteBytes>& table, std::size_t index, Rgb color) {
    table[4 * index + 0] = color.blue;
    table[4 * index + 1] = color.green;
    table[4 * index + 2] = color.red;
    table[4 * index + 3] = 0;
}

constexpr std::array<std::uint8_t, kPaletteBytes> buildHalftonePalette() {
    std::array<std::uint8_t, kPaletteBytes> table{};
    for (const FixedColor& fixed : kFixedColors) {
        putEntry(table, fixed.index, Rgb{fixed.red, fixed.green, fixed.blue});
    }
    std::size_t index = kLowFixedColors;
    for (const Rgb& color : kLowEntries) {
        putEntry(table, index++, color);
    }
    for (std::size_t k = 0; k < kCubeCount; ++k) {
        const std::string_view digits = kCubeLevels.substr(4 * k, 3);
        putEntry(table, index++, Rgb{levelComponent(digits[0]), levelComponent(digits[1]), levelComponent(digits[2])});
    }
    for (const Rgb& color : kHighEntries) {
        putEntry(table, index++, color);
    }
    return table;
}

}  // namespace

const std::array<std::uint8_t, kPaletteBytes> halftonePalette = buildHalftonePalette();

}  // namespace zem
