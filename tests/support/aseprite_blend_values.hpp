// Blend results worked out from the format's published formulas on their own (not
// through the reader): every mode over an opaque and a half-transparent backdrop at
// an opacity below full, over a backdrop whose red and green are equal (the ranking
// of tied channels), and in grey. The blend test checks the arithmetic with them, the
// equivalence test the frames of a sprite drawn in every mode.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zem::test {

using BlendRgba = std::array<std::uint8_t, 4>;
using BlendGrey = std::array<std::uint8_t, 2>;

inline constexpr BlendRgba kBlendSource = {30, 160, 220, 200};
inline constexpr BlendRgba kBlendOpaqueBackdrop = {200, 100, 50, 255};
inline constexpr BlendRgba kBlendHalfBackdrop = {200, 100, 50, 128};
inline constexpr BlendRgba kBlendTieBackdrop = {90, 90, 200, 255};
inline constexpr BlendRgba kBlendTieSource = {90, 40, 200, 255};
inline constexpr BlendGrey kBlendGreySource = {70, 200};
inline constexpr BlendGrey kBlendGreyOpaqueBackdrop = {180, 255};
inline constexpr BlendGrey kBlendGreyHalfBackdrop = {180, 100};
inline constexpr int kBlendOpacity = 230;  // the tie case is at full opacity

struct BlendValues {
    int mode;
    BlendRgba overOpaque;
    BlendRgba overHalf;
    BlendRgba overTie;
    BlendGrey greyOverOpaque;
    BlendGrey greyOverHalf;
};

inline const std::vector<BlendValues>& blendValues() {
    static const std::vector<BlendValues> values = {
        {0, {80, 142, 170, 255}, {60, 149, 190, 218}, {90, 40, 200, 255}, {103, 255}, {86, 209}},
        {1, {76, 74, 46, 255}, {56, 95, 92, 218}, {32, 14, 157, 255}, {88, 255}, {76, 209}},
        {2, {204, 168, 174, 255}, {157, 170, 194, 218}, {148, 116, 243, 255}, {194, 255}, {149, 209}},
        {3, {171, 117, 75, 255}, {132, 129, 115, 218}, {64, 28, 231, 255}, {156, 255}, {122, 209}},
        {4, {80, 100, 50, 255}, {60, 116, 95, 218}, {90, 40, 200, 255}, {103, 255}, {86, 209}},
        {5, {200, 142, 170, 255}, {155, 149, 190, 218}, {90, 90, 200, 255}, {180, 255}, {139, 209}},
        {6, {219, 209, 194, 255}, {170, 202, 210, 218}, {139, 107, 255, 255}, {228, 255}, {172, 209}},
        {7, {59, 36, 27, 255}, {43, 65, 77, 218}, {0, 0, 185, 255}, {53, 255}, {52, 209}},
        {8, {92, 128, 155, 255}, {69, 138, 178, 218}, {64, 28, 231, 255}, {123, 255}, {100, 209}},
        {9, {177, 110, 82, 255}, {137, 124, 120, 218}, {73, 50, 215, 255}, {164, 255}, {128, 209}},
        {10, {179, 72, 134, 255}, {138, 94, 162, 218}, {0, 50, 0, 255}, {131, 255}, {105, 209}},
        {11, {188, 124, 144, 255}, {145, 134, 170, 218}, {116, 102, 86, 255}, {161, 255}, {125, 209}},
        {12, {92, 135, 153, 255}, {69, 144, 177, 218}, {114, 79, 189, 255}, {103, 255}, {86, 209}},
        {13, {214, 96, 36, 255}, {166, 112, 84, 218}, {147, 57, 217, 255}, {103, 255}, {86, 209}},
        {14, {78, 139, 167, 255}, {58, 147, 188, 218}, {119, 69, 229, 255}, {103, 255}, {86, 209}},
        {15, {202, 102, 52, 255}, {156, 117, 97, 218}, {60, 60, 170, 255}, {103, 255}, {86, 209}},
        {16, {221, 209, 194, 255}, {171, 202, 210, 218}, {180, 130, 255, 255}, {161, 255}, {125, 209}},
        {17, {179, 30, 15, 255}, {138, 60, 67, 218}, {0, 50, 0, 255}, {131, 255}, {105, 209}},
        {18, {238, 141, 55, 255}, {185, 149, 99, 218}, {255, 255, 255, 255}, {232, 255}, {175, 209}},
    };
    return values;
}

}  // namespace zem::test
