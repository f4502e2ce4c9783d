/*
 * Checks how colors are given one of 256 palette indices: a wanted or lowest free index while
 * there is room, the nearest existing color afterwards. Most tests begin with a `StartedRegistry`,
 * and some then take all the free indices to reach the full state. The count tells the cases
 * apart, since it stays put on a match, rises on a new color and goes on rising past 256 once the
 * indices are gone. Flags and colors are read from the palette image, which has to be rebuilt
 * after the registry changes.
 */
#include "palette/color_registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/message_sink.hpp"
#include "messages/sjis_messages.hpp"
#include "platform/text_writer.hpp"
#include "support/test_support.hpp"

namespace zem {
namespace {

using test::sjisText;

struct Rgb {
    int red, green, blue;
};

// A registry as the run prepares it: first palette image built, reserved slots blank.
struct StartedRegistry {
    // The order of these members matters: each one is built from the one before it, and members
    // are constructed in the order they are declared.
    std::string messages;
    TextWriter writer{&messages};
    MessageSink sink{writer};
    ColorRegistry registry{&sink};
    StartedRegistry() {
        registry.buildPaletteImage();
        registry.blankReservedColors();
    }
};

// The halftone palette's registrations on a fresh registry, done by hand here so that
// these tests do not depend on the halftone table: every index 10..245 taken by a
// distinct non-black color, which leaves count at 257.
void takeEveryFreeIndex(ColorRegistry& registry) {
    // Blue is fixed at 100, so no color here is black, and red differs each time, so none repeats.
    // The 236 registrations take the count from 21 to 257.
    for (int i = 10; i <= 245; ++i) {
        ASSERT_EQ(registry.registerColor(i, 255 - i, 100, i), i);
    }
    ASSERT_EQ(registry.count(), 257);
}

// A started registry counts 21, so an expected count of 21 means the color matched an existing
// slot and 22 means it was added.
struct RegisterCase {
    const char* what;
    Rgb color;
    int wanted;
    int expectedIndex;
    int expectedCount;
};

TEST(ColorRegistry, RegisterOnStartedRegistry) {
    const std::vector<RegisterCase> cases = {
        {"black is slot 0 whatever is wanted", {0, 0, 0}, 77, 0, 21},
        {"a blanked reserved color is new; 8 is taken so the lowest free index", {192, 220, 192}, 8, 10, 22},
        {"a free wanted index is granted", {1, 2, 3}, 100, 100, 22},
        {"9 is never granted", {5, 5, 5}, 9, 10, 22},
        {"a wanted index above 255 gets the lowest free index", {7, 7, 7}, 300, 10, 22},
        {"a negative wanted index gets the lowest free index", {7, 7, 7}, -4, 10, 22},
        {"a fixed color matches its initial slot", {255, 255, 255}, 3, 255, 21},
        {"only the low 8 bits of a component count", {256 + 255, 255, 255}, 3, 255, 21},
    };
    for (const RegisterCase& c : cases) {
        StartedRegistry s;
        EXPECT_EQ(s.registry.registerColor(c.color.red, c.color.green, c.color.blue, c.wanted), c.expectedIndex)
            << c.what;
        EXPECT_EQ(s.registry.count(), c.expectedCount) << c.what;
    }
}

TEST(ColorRegistry, ExactMatchKeepsIndexAndCount) {
    ColorRegistry registry;
    EXPECT_EQ(registry.registerColor(1, 2, 3, 100), 100);
    EXPECT_EQ(registry.count(), 22);
    EXPECT_EQ(registry.registerColor(1, 2, 3, 50), 100);
    EXPECT_EQ(registry.count(), 22);
}

TEST(ColorRegistry, FullRegistryMapsToNearestWithBlackWinningTies) {
    // (2,2,2) lies at distance 12 from black and from (4,4,4) at index 10.
    StartedRegistry t;
    // Index 10 goes to the color needed for the tie, so the loop starts at 11. The total is the
    // same: 21 + 1 + 235 = 257.
    ASSERT_EQ(t.registry.registerColor(4, 4, 4, 10), 10);
    for (int i = 11; i <= 245; ++i) {
        ASSERT_EQ(t.registry.registerColor(i, 255 - i, 100, i), i);
    }
    ASSERT_EQ(t.registry.count(), 257);
    EXPECT_TRUE(t.messages.empty());

    EXPECT_EQ(t.registry.registerColor(2, 2, 2, 0), 0) << "tie at distance 12: black wins";
    EXPECT_EQ(t.registry.count(), 258);
    EXPECT_EQ(t.messages, test::crlf(sjisText(msg::RegistryOverflow)));

    EXPECT_EQ(t.registry.registerColor(2, 2, 2, 0), 0) << "cached: no second warning";
    EXPECT_EQ(t.registry.count(), 258);
    // (3,3,3) is at distance 3 from (4,4,4) and 27 from black, so it gets index 10. It is a new
    // color and is counted, but brings no second warning.
    EXPECT_EQ(t.registry.registerColor(3, 3, 3, 0), 10);
    EXPECT_EQ(t.registry.count(), 259);
    EXPECT_EQ(t.messages, test::crlf(sjisText(msg::RegistryOverflow))) << "the warning is written once per run";
}

TEST(ColorRegistry, SlotTableFullStopsCachingButKeepsCounting) {
    StartedRegistry s;
    takeEveryFreeIndex(s.registry);
    // Makes 767 distinct colors: red runs through 0 to 255 while green goes from 1 to 3. With blue
    // at 7 none equals a color from the helper, so each adds one to the count.
    for (int i = 0; i < 1024 - 257; ++i) {
        s.registry.registerColor(i & 0xFF, (i >> 8) + 1, 7, 0);
    }
    ASSERT_EQ(s.registry.count(), 1024);
    const int first = s.registry.registerColor(250, 1, 1, 0);
    EXPECT_EQ(s.registry.count(), 1025);
    EXPECT_EQ(s.registry.registerColor(250, 1, 1, 0), first);
    EXPECT_EQ(s.registry.count(), 1026) << "uncached colors count again";
}

TEST(ColorRegistry, PaletteImageBeforeAndAfterBlanking) {
    ColorRegistry registry;
    registry.buildPaletteImage();
    const auto& before = registry.paletteImage();
    EXPECT_EQ(before[9].red, 166);
    EXPECT_EQ(before[9].green, 202);
    EXPECT_EQ(before[9].blue, 240);
    EXPECT_EQ(before[246].red, 255);
    EXPECT_EQ(before[100].red + before[100].green + before[100].blue, 0);
    for (const PaletteEntry& e : before) {
        EXPECT_EQ(e.flag, 0);
    }
    registry.blankReservedColors();
    registry.buildPaletteImage();
    for (int i : {8, 9, 246, 247}) {
        const PaletteEntry& e = registry.paletteImage()[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.red + e.green + e.blue, 0) << i;
    }
    EXPECT_EQ(registry.paletteImage()[248].red, 128);
}

TEST(ColorRegistry, SlotAt256GetsFillFlagWithoutFill) {
    StartedRegistry s;
    takeEveryFreeIndex(s.registry);
    s.registry.buildPaletteImage();
    // Slot 256 is the last registered color, index 245.
    EXPECT_EQ(s.registry.paletteImage()[245].flag, 0xFF);
    EXPECT_EQ(s.registry.paletteImage()[244].flag, 0x00);
}

TEST(ColorRegistry, BlackAndWhiteRunFillsIndices10To245In240Steps) {
    StartedRegistry s;
    // Marks where the fill begins before it runs; the flags checked below must cover exactly the
    // indices the fill took.
    s.registry.recordFillStart();
    s.registry.fillPalette();
    s.registry.buildPaletteImage();
    EXPECT_EQ(s.registry.count(), 257);
    const auto& image = s.registry.paletteImage();
    // By the bit layout used at the end of this test, step 1 sets only the top green bit, giving
    // 255 * 4 / 7 = 145, and step 2 does the same for red.
    EXPECT_EQ(image[10].red, 0);
    EXPECT_EQ(image[10].green, 145);
    EXPECT_EQ(image[10].blue, 0);
    EXPECT_EQ(image[11].red, 145);
    EXPECT_EQ(image[11].green, 0);
    int flagged = 0;
    for (int i = 0; i < 256; ++i) {
        const bool filled = image[static_cast<std::size_t>(i)].flag == 0xFF;
        flagged += filled ? 1 : 0;
        EXPECT_EQ(filled, i >= 10 && i <= 245) << i;
    }
    EXPECT_EQ(flagged, 236);
    // The last step that ran is s = 239; its color took the last free index, 245.
    const int s239 = 239;
    // Turns three bits into a level from 0 to 255 with integer division. For step 239 red has the
    // bits 101, green 111 and blue 110, which give 182, 255 and 218.
    const auto level = [](int bits2, int bits1, int bits0) { return 255 * (4 * bits2 + 2 * bits1 + bits0) / 7; };
    const int red = level((s239 >> 1) & 1, (s239 >> 4) & 1, (s239 >> 7) & 1);
    const int green = level(s239 & 1, (s239 >> 3) & 1, (s239 >> 6) & 1);
    const int blue = level((s239 >> 2) & 1, (s239 >> 5) & 1, (s239 >> 8) & 1);
    EXPECT_EQ(image[245].red, red);
    EXPECT_EQ(image[245].green, green);
    EXPECT_EQ(image[245].blue, blue);
}

}  // namespace
}  // namespace zem
