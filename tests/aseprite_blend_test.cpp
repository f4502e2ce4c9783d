// The blend arithmetic of Aseprite frames against values worked out from the format's
// published formulas on their own (support/aseprite_blend_values.hpp), and the normal
// blend's cases one by one.
#include "readers/aseprite_blend.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/aseprite_blend_values.hpp"

namespace zem::test {
namespace {

using aseprite::BlendMode;
using aseprite::GreyA;
using aseprite::Rgba;

Rgba rgba(const BlendRgba& c) {
    return {c[0], c[1], c[2], c[3]};
}

GreyA grey(const BlendGrey& c) {
    return {c[0], c[1]};
}

// The assertion on 19 entries guards the loop: a table that lost a mode would otherwise pass with
// that mode unchecked.
TEST(AsepriteBlend, EveryModeGivesTheValuesOfItsFormulas) {
    ASSERT_EQ(blendValues().size(), 19U);
    for (const BlendValues& c : blendValues()) {
        SCOPED_TRACE(c.mode);
        const BlendMode mode = aseprite::blendModeOf(static_cast<std::uint16_t>(c.mode));
        const Rgba source = rgba(kBlendSource);
        EXPECT_EQ(aseprite::blendPixel(rgba(kBlendOpaqueBackdrop), source, kBlendOpacity, mode), rgba(c.overOpaque));
        EXPECT_EQ(aseprite::blendPixel(rgba(kBlendHalfBackdrop), source, kBlendOpacity, mode), rgba(c.overHalf));
        // The tie pixels are blended at opacity 255, the other pairs at kBlendOpacity, so the
        // expected values of one cannot stand in for the other.
        EXPECT_EQ(aseprite::blendPixel(rgba(kBlendTieBackdrop), rgba(kBlendTieSource), 255, mode), rgba(c.overTie));
        const GreyA greySource = grey(kBlendGreySource);
        EXPECT_EQ(aseprite::blendPixel(grey(kBlendGreyOpaqueBackdrop), greySource, kBlendOpacity, mode),
                  grey(c.greyOverOpaque));
        EXPECT_EQ(aseprite::blendPixel(grey(kBlendGreyHalfBackdrop), greySource, kBlendOpacity, mode),
                  grey(c.greyOverHalf));
    }
}

TEST(AsepriteBlend, NormalBlendIsStraightAlphaSourceOver) {
    // Worked through: the weight is 128 of 255, so red falls from 255 to 255 - 128 = 127 and blue
    // rises from 0 to 128, while an opaque backdrop stays opaque.
    EXPECT_EQ(aseprite::blendNormal(Rgba{255, 0, 0, 255}, Rgba{0, 0, 255, 128}, 255), (Rgba{127, 0, 128, 255}));
    // Over a transparent backdrop the source is copied with its alpha times the opacity.
    EXPECT_EQ(aseprite::blendNormal(Rgba{9, 9, 9, 0}, Rgba{1, 2, 3, 200}, 128), (Rgba{1, 2, 3, 100}));
    // ... even a fully transparent source keeps its colour there; the mask colour does not.
    EXPECT_EQ(aseprite::blendNormal(Rgba{0, 0, 0, 0}, Rgba{1, 2, 3, 0}, 255), (Rgba{1, 2, 3, 0}));
    EXPECT_EQ(aseprite::blendNormal(Rgba{5, 6, 7, 0}, Rgba{0, 0, 0, 0}, 255), (Rgba{5, 6, 7, 0}));
    EXPECT_EQ(aseprite::blendNormal(Rgba{5, 6, 7, 90}, Rgba{1, 2, 3, 0}, 255), (Rgba{5, 6, 7, 90}));
}

TEST(AsepriteBlend, ModesOverATransparentBackdropAreNormal) {
    // The source alpha 200 at opacity 128 gives 200 * 128 / 255, about 100, and the backdrop's
    // colour must leave no trace, whatever the mode.
    for (int mode = 1; mode < 19; ++mode) {
        const BlendMode m = aseprite::blendModeOf(static_cast<std::uint16_t>(mode));
        EXPECT_EQ(aseprite::blendPixel(Rgba{200, 10, 10, 0}, Rgba{30, 160, 220, 200}, 128, m),
                  (Rgba{30, 160, 220, 100}))
            << mode;
    }
}

TEST(AsepriteBlend, IntegerHelpersRoundAsStated) {
    EXPECT_EQ(aseprite::mul8(200, 128), 100);
    EXPECT_EQ(aseprite::mul8(255, 255), 255);
    EXPECT_EQ(aseprite::mul8(0, 255), 0);
    // Negative products round differently from positive ones: -1 * 128 / 255 is about -0.502 and
    // still gives 0, not -1.
    EXPECT_EQ(aseprite::mulSigned(-1, 255), -1);
    EXPECT_EQ(aseprite::mulSigned(-1, 128), 0);
    // 1/2 of 255 is 127.5, which rounds up.
    EXPECT_EQ(aseprite::div8(1, 2), 128);
    // 18 is the last mode number; the first one past it falls back to normal instead of failing.
    EXPECT_EQ(aseprite::blendModeOf(19), BlendMode::normal);
    EXPECT_EQ(aseprite::blendModeOf(18), BlendMode::divide);
}

TEST(AsepriteBlend, IndexedPixelsReplaceButForTheTransparentIndexAndPastThePalette) {
    std::array<std::uint8_t, 5> canvas = {1, 1, 1, 1, 1};
    const std::array<std::uint8_t, 5> source = {0, 3, 7, 8, 2};
    // With 3 as the transparent index and 8 palette entries, source 3 and source 8 leave the
    // canvas at 1, while 0 and 7, the first and last entries, are drawn as usual.
    aseprite::drawIndexRow(canvas.data(), source.data(), source.size(), 3, 8);
    EXPECT_EQ(canvas, (std::array<std::uint8_t, 5>{0, 1, 7, 1, 2}));
}

}  // namespace
}  // namespace zem::test
