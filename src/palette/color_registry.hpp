// The shared 256-entry palette of one archive.
//
// Every color that reaches the archive is registered here and gets a palette index:
// the index its caller asks for when free, else the lowest free one; once all 256
// are handed out, further colors map to the nearest registered color. At the end of
// a run the free entries are filled with an even spread of colors, and the palette
// image (what the archive stores) marks those fill colors with flag 0xFF.
#pragma once

#include <array>
#include <cstdint>

#include "settings/palette_layout.hpp"

namespace zem {

class MessageSink;

struct ColorSlot {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t index = 0;
};

struct PaletteEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t flag = 0;  // 0x00 registered, 0xFF added by the end-of-run fill
};

class ColorRegistry {
public:
    static constexpr int kSlotCount = 1024;
    static constexpr int kIndexedSlots = 257;  // slots 0..256 own an index each
    static constexpr int kInitialCount = 21;
    static constexpr int kInitialFillStart = 256;

    // `warnings` receives the one-time "too many colors" warning; may be null.
    explicit ColorRegistry(MessageSink* warnings = nullptr);

    // Returns the palette index the color now has. Only the low 8 bits of each
    // component count; a wanted index outside 0..255 asks for the lowest free index.
    int registerColor(int red, int green, int blue, int wantedIndex);
    void blankReservedColors();
    void recordFillStart() { fillStart_ = count_; }
    void fillPalette();
    void buildPaletteImage();

    std::int32_t count() const { return count_; }
    std::int32_t fillStart() const { return fillStart_; }
    const std::array<PaletteEntry, kPaletteEntries>& paletteImage() const { return paletteImage_; }
    const ColorSlot& slot(int i) const { return slots_.at(static_cast<std::size_t>(i)); }
    bool inUse(int index) const { return inUse_.at(static_cast<std::size_t>(index)); }

private:
    int lowestFreeIndex() const;
    int nearestIndexedSlot(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;

    MessageSink* warnings_;
    std::int32_t count_ = kInitialCount;
    std::int32_t fillStart_ = kInitialFillStart;
    std::array<ColorSlot, kSlotCount> slots_{};
    std::array<bool, kPaletteEntries> inUse_{};
    std::array<PaletteEntry, kPaletteEntries> paletteImage_{};
};

}  // namespace zem
