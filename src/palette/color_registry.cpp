/*
 * Maps RGB colors to palette indices through a slot table that starts with the fixed colors.
 * Registering a color returns the index of an equal slot, claims an index while indexed slots
 * remain, and after that borrows the index of the nearest indexed slot. The palette fill goes
 * through the same registration, so colors already present use up no slot. Building the palette
 * image then reads the indexed slots back by index, so it must follow the registrations, blanking
 * and fill it is to show.
 */
#include "palette/color_registry.hpp"

#include <algorithm>

#include "messages/message_id.hpp"
#include "messages/message_sink.hpp"
#include "palette/fixed_colors.hpp"

namespace zem {

namespace {

// The fixed colors in slot order: indices 0-9, the second sky blue, 246-255.
constexpr std::array<FixedColor, ColorRegistry::kInitialCount> buildInitialTable() {
    std::array<FixedColor, ColorRegistry::kInitialCount> table{};
    std::size_t slot = 0;
    for (std::size_t i = 0; i < kFixedColors.size(); ++i) {
        if (i == kLowFixedColors) {
            // The insertion shifts the rest: kFixedColors[i] lands in slot i before this point and
            // in slot i + 1 from here on.
            table[slot++] = kSecondSkyBlue;
        }
        table[slot++] = kFixedColors[i];
    }
    return table;
}
constexpr auto kInitialTable = buildInitialTable();

// One fill step: three 3-bit levels interleaved in the bits of `step`.
constexpr int fillLevel(int step, int bit2, int bit1, int bit0) {
    return 4 * ((step >> bit2) & 1) + 2 * ((step >> bit1) & 1) + ((step >> bit0) & 1);
}

constexpr int levelToComponent(int level) {
    // Multiplying first keeps the integer division useful: level 4 gives 1020 / 7 = 145, level 7
    // gives 255.
    return 255 * level / 7;
}

int squaredDistance(int a, int b) {
    return (a - b) * (a - b);
}

}  // namespace

ColorRegistry::ColorRegistry(MessageSink* warnings) : warnings_(warnings) {
    for (std::size_t i = 0; i < kInitialTable.size(); ++i) {
        const FixedColor& c = kInitialTable[i];
        slots_[i] = ColorSlot{c.blue, c.green, c.red, c.index};
    }
}

int ColorRegistry::lowestFreeIndex() const {
    for (int k = 0; k < static_cast<int>(kPaletteEntries); ++k) {
        if (!inUse_[static_cast<std::size_t>(k)]) {
            return k;
        }
    }
    return -1;
}

int ColorRegistry::nearestIndexedSlot(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    int best = 0;
    // Slot 0 is measured as black without being read, so the search relies on it holding black.
    int bestDistance = red * red + green * green + blue * blue;
    for (int m = 1; m < kIndexedSlots; ++m) {
        const ColorSlot& s = slots_[static_cast<std::size_t>(m)];
        const int distance =
            squaredDistance(red, s.red) + squaredDistance(green, s.green) + squaredDistance(blue, s.blue);
        // The strict comparison leaves a tie with the lower slot.
        if (distance < bestDistance) {
            best = m;
            bestDistance = distance;
        }
    }
    return best;
}

int ColorRegistry::registerColor(int red, int green, int blue, int wantedIndex) {
    // Only the low byte counts: 300 becomes 44 and -1 becomes 255.
    const auto r = static_cast<std::uint8_t>(red & 0xFF);
    const auto g = static_cast<std::uint8_t>(green & 0xFF);
    const auto b = static_cast<std::uint8_t>(blue & 0xFF);

    // count_ can grow past the table, so it is capped before it bounds a search.
    const int searched = std::min(count_, kSlotCount);
    for (int i = 0; i < searched; ++i) {
        const ColorSlot& s = slots_[static_cast<std::size_t>(i)];
        if (s.red == r && s.green == g && s.blue == b) {
            // A known color keeps its index; wantedIndex is ignored.
            return s.index;
        }
    }

    const int slotNumber = searched;
    ++count_;

    if (slotNumber < kIndexedSlots) {
        ColorSlot& s = slots_[static_cast<std::size_t>(slotNumber)];
        s.red = r;
        s.green = g;
        s.blue = b;
        int index = -1;
        if (wantedIndex >= 0 && wantedIndex < static_cast<int>(kPaletteEntries) &&
            !inUse_[static_cast<std::size_t>(wantedIndex)]) {
            index = wantedIndex;
        } else {
            index = lowestFreeIndex();
        }
        if (index < 0) {
            // Cannot happen with the initial table (257 slots share 256 indices).
            s.index = 0;
            return 0;
        }
        s.index = static_cast<std::uint8_t>(index);
        inUse_[static_cast<std::size_t>(index)] = true;
        return index;
    }

    const int best = nearestIndexedSlot(r, g, b);
    const std::uint8_t index = slots_[static_cast<std::size_t>(best)].index;
    if (slotNumber < kSlotCount) {
        // Storing the color with its borrowed index lets a repeat match exactly and skip the
        // distance search. Once the table is full, new colors are no longer stored and each repeat
        // raises count_ again.
        slots_[static_cast<std::size_t>(slotNumber)] = ColorSlot{b, g, r, index};
    }
    // count_ passes this value once as it rises, so further overflowing colors do not repeat the
    // warning.
    if (count_ == kIndexedSlots + 1 && warnings_ != nullptr) {
        warnings_->warning(msg::RegistryOverflow);
    }
    return index;
}

void ColorRegistry::blankReservedColors() {
    const int filled = std::min(count_, kSlotCount);
    for (int i = 0; i < filled; ++i) {
        ColorSlot& s = slots_[static_cast<std::size_t>(i)];
        if (isReservedPaletteIndex(s.index)) {
            // The slot keeps its index, but a later search for its former color no longer matches
            // here.
            s.red = s.green = s.blue = 0;
        }
    }
}

void ColorRegistry::fillPalette() {
    constexpr int kFillSteps = 512;
    // Red, green and blue use separate bits of the nine, so the 512 steps give 512 different
    // colors. Step 1 is green 145, step 2 red 145, step 4 blue 145.
    for (int step = 0; step < kFillSteps && count_ < kIndexedSlots; ++step) {
        const int red = levelToComponent(fillLevel(step, 1, 4, 7));
        const int green = levelToComponent(fillLevel(step, 0, 3, 6));
        const int blue = levelToComponent(fillLevel(step, 2, 5, 8));
        registerColor(red, green, blue, 0);
    }
}

void ColorRegistry::buildPaletteImage() {
    // Slots beyond kIndexedSlots only borrow indices and must not supply palette colors.
    const int n = std::min(count_, kIndexedSlots);
    for (int i = 0; i < static_cast<int>(kPaletteEntries); ++i) {
        inUse_[static_cast<std::size_t>(i)] = false;
        for (int j = 0; j < n; ++j) {
            const ColorSlot& s = slots_[static_cast<std::size_t>(j)];
            if (s.index == i) {
                paletteImage_[static_cast<std::size_t>(i)] =
                    PaletteEntry{s.blue, s.green, s.red, static_cast<std::uint8_t>(j < fillStart_ ? 0x00 : 0xFF)};
                inUse_[static_cast<std::size_t>(i)] = true;
                // When two slots share an index, the earlier one supplies the color and the fill
                // flag.
                break;
            }
        }
    }
}

}  // namespace zem
