/*
 * Describes an opened archive as aligned text or as JSON. Both writers ask the loader for the
 * pattern count, the palette entries and one pattern's info at a time, and stream the result
 * straight out without collecting it. They share the palette tally, the record size and the
 * quoting of names, so the two forms agree on these facts. Stream errors are not looked at here;
 * they stay in the stream's state for the caller.
 */
#include "listing.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <string_view>

namespace zemdump {

namespace {

constexpr std::uint8_t kFillFlagNone = 0x00;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;

// Any form other than short and long reads as "deep", so a new form needs its own case here.
std::string_view formName(std::uint8_t form) {
    switch (form) {
        case ZEM_FORM_SHORT:
            return "short";
        case ZEM_FORM_LONG:
            return "long";
        default:
            return "deep";
    }
}

std::string_view encodingName(const ZemPatternInfo& info) {
    return info.runCoded ? "run-coded" : "plain";
}

// The arguments pass through C varargs: strings have to come as char pointers and numbers in the
// type the pattern names, which is why callers cast. The result holds at most 255 characters.
// snprintf returns the length it wanted, so a longer text is cut by the min, and a negative return
// gives an empty string.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    std::array<char, 256> buffer{};
    const int length = std::snprintf(buffer.data(), buffer.size(), pattern, args...);
    return std::string(buffer.data(),
                       length < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), buffer.size() - 1));
}

// Text in double quotes: printable ASCII as is (quote and backslash escaped), every
// other byte (Shift-JIS) through `byteEscape`.
std::string quoted(std::string_view text, const char* byteEscape) {
    std::string out = "\"";
    for (char ch : text) {
        const auto byte = static_cast<std::uint8_t>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte >= kFirstPrintable && byte <= kLastPrintable) {
            out += ch;
        } else {
            out += format(byteEscape, static_cast<unsigned>(byte));
        }
    }
    return out + "\"";
}

// A name for the readable listing: other bytes as \xNN.
std::string quotedName(std::string_view name) {
    return quoted(name, "\\x%02X");
}

// A JSON string: other bytes as \u00NN, one per byte.
std::string jsonString(std::string_view text) {
    return quoted(text, "\\u%04X");
}

}  // namespace

ZemPatternInfo patternInfo(const ZemArchive* archive, std::uint32_t k) {
    // Zeroed first, so a field that the call leaves alone reads as 0; its result is not looked at.
    ZemPatternInfo info{};
    zemPatternInfo(archive, k, &info);
    return info;
}

std::uint64_t recordBytes(const ZemArchive* archive) {
    // The difference is unsigned, so the archive has to be at least ZEM_FIRST_RECORD_OFFSET bytes
    // long. An archive without patterns that ends there gives 0.
    return zemArchiveSize(archive) - ZEM_FIRST_RECORD_OFFSET;
}

std::string soundVerdict(const std::string& path, const ZemArchive* archive) {
    return path + ": sound, " + std::to_string(zemPatternCount(archive)) + " patterns";
}

PaletteUse paletteUse(std::uint32_t index, const ZemPaletteEntry& entry) {
    // Ownership matters only once the flag is known to be 0. With flag 0, black at index 5 is
    // Unused, while the same four zero bytes at index 0 are Registered. With the filled flag,
    // either one is Filled whatever its color.
    const bool owned = index == 0 || entry.blue != 0 || entry.green != 0 || entry.red != 0;
    if (entry.fillFlag == ZEM_FILL_FLAG_FILLED) {
        return PaletteUse::Filled;
    }
    if (entry.fillFlag != kFillFlagNone) {
        return PaletteUse::OtherFlag;
    }
    return owned ? PaletteUse::Registered : PaletteUse::Unused;
}

std::string_view paletteUseName(PaletteUse use) {
    // No default case, so that compilers which check switches over enums can point out an
    // enumerator without a name. The return after the switch serves OtherFlag and gives every path
    // a value.
    switch (use) {
        case PaletteUse::Registered:
            return "registered";
        case PaletteUse::Filled:
            return "filled";
        case PaletteUse::Unused:
            return "unused";
        case PaletteUse::OtherFlag:
            break;
    }
    return "other";
}

PaletteSummary summarisePalette(const ZemArchive* archive) {
    // Each entry raises exactly one counter, so the four add up to ZEM_PALETTE_ENTRIES.
    PaletteSummary summary;
    for (std::uint32_t i = 0; i < ZEM_PALETTE_ENTRIES; ++i) {
        ZemPaletteEntry entry{};
        zemPaletteEntry(archive, i, &entry);
        switch (paletteUse(i, entry)) {
            case PaletteUse::Registered:
                ++summary.registered;
                break;
            case PaletteUse::Filled:
                ++summary.filled;
                break;
            case PaletteUse::Unused:
                ++summary.unused;
                break;
            case PaletteUse::OtherFlag:
                ++summary.otherFlag;
                break;
        }
    }
    return summary;
}

void writeListing(std::ostream& out, const std::string& path, const ZemArchive* archive) {
    const std::uint32_t count = zemPatternCount(archive);
    const PaletteSummary palette = summarisePalette(archive);
    out << path << ": " << zemArchiveSize(archive) << " bytes\n";
    out << "header: \"ZEM:8\", patternCount " << count << ", records " << recordBytes(archive) << " bytes\n";
    out << "palette: " << palette.registered << " registered, " << palette.filled << " filled, " << palette.unused
        << " unused";
    // Appears only when such entries exist; the JSON form gives this count even when it is 0.
    if (palette.otherFlag > 0) {
        out << ", " << palette.otherFlag << " with another fill flag";
    }
    out << "\n";
    // Without patterns the listing ends here, before the column titles.
    if (count == 0) {
        return;
    }
    out << "pattern       size  depth  tcolor  offset        divHeight  encoding   name\n";
    for (std::uint32_t k = 0; k < count; ++k) {
        const ZemPatternInfo info = patternInfo(archive, k);
        const std::string size = format("%ux%u", static_cast<unsigned>(info.width), static_cast<unsigned>(info.height));
        // The + flag prints a sign for zero and positive values too, as in "+0,-3".
        const std::string offset = format("%+d,%+d", static_cast<int>(info.offsetX), static_cast<int>(info.offsetY));
        // The widths match the title line above the loop, so the two change together. They are
        // minimums: a longer value is printed whole and pushes the rest of its line to the right.
        out << format("%7u  %9s  %5u  0x%04X  %-12s  %9u  ", static_cast<unsigned>(k), size.c_str(),
                      static_cast<unsigned>(info.bitsPerPixel), static_cast<unsigned>(info.tcolor), offset.c_str(),
                      static_cast<unsigned>(info.divHeight));
        // The encoding is padded only when a name follows, so lines without a name end without
        // trailing blanks. The string copy supplies the terminator that %s needs and lives until
        // the statement ends.
        if (info.hasName) {
            out << format("%-9s  ", std::string(encodingName(info)).c_str())
                << quotedName(std::string_view(info.name, info.nameLength));
        } else {
            out << encodingName(info);
        }
        out << "\n";
    }
}

void writeJsonListing(std::ostream& out, const std::string& path, const ZemArchive* archive) {
    const std::uint32_t count = zemPatternCount(archive);
    const PaletteSummary palette = summarisePalette(archive);
    out << "{\n  \"file\": " << jsonString(path) << ",\n  \"size\": " << zemArchiveSize(archive)
        << ",\n  \"patternCount\": " << count << ",\n  \"recordBytes\": " << recordBytes(archive) << ",\n";
    out << "  \"palette\": {\"registered\": " << palette.registered << ", \"filled\": " << palette.filled
        << ", \"unused\": " << palette.unused << ", \"otherFlag\": " << palette.otherFlag << ",\n    \"entries\": [";
    for (std::uint32_t i = 0; i < ZEM_PALETTE_ENTRIES; ++i) {
        ZemPaletteEntry entry{};
        zemPaletteEntry(archive, i, &entry);
        // The separator goes before each entry, which leaves no comma after the last one. A new
        // line starts at every eighth index. The values run red, green, blue, flag, not in the
        // blue-first order of the stored palette.
        out << (i == 0 ? "" : ",") << (i % 8 == 0 ? "\n      " : " ")
            << format("[%u, %u, %u, %u]", static_cast<unsigned>(entry.red), static_cast<unsigned>(entry.green),
                      static_cast<unsigned>(entry.blue), static_cast<unsigned>(entry.fillFlag));
    }
    out << "]},\n  \"patterns\": [";
    for (std::uint32_t k = 0; k < count; ++k) {
        const ZemPatternInfo info = patternInfo(archive, k);
        // Unlike the readable listing, `tcolor` is written in decimal here, since JSON has no
        // hexadecimal numbers. The depth is cast because a stream prints a byte-sized integer as a
        // character.
        out << (k == 0 ? "\n" : ",\n") << "    {\"number\": " << k << ", \"offset\": " << info.recordOffset
            << ", \"recordSize\": " << info.recordSize << ", \"form\": \"" << formName(info.form)
            << "\", \"headerSize\": " << info.headerSize << ", \"width\": " << info.width
            << ", \"height\": " << info.height << ", \"depth\": " << static_cast<unsigned>(info.bitsPerPixel)
            << ", \"linebytes\": " << info.linebytes << ", \"tcolor\": " << info.tcolor
            << ", \"offsetX\": " << info.offsetX << ", \"offsetY\": " << info.offsetY
            << ", \"divHeight\": " << info.divHeight << ", \"encoding\": \"" << encodingName(info) << "\", \"name\": ";
        // A missing name is null, while a name of length 0 is an empty string, so a reader can
        // tell them apart.
        if (info.hasName) {
            out << jsonString(std::string_view(info.name, info.nameLength));
        } else {
            out << "null";
        }
        out << ", \"keyColor\": ";
        if (info.hasKeyColor) {
            out << format("[%u, %u, %u]", static_cast<unsigned>(info.keyRed), static_cast<unsigned>(info.keyGreen),
                          static_cast<unsigned>(info.keyBlue));
        } else {
            out << "null";
        }
        out << "}";
    }
    // Without patterns the array closes on the line that opened it, as []; otherwise the bracket
    // gets a line of its own.
    out << (count == 0 ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace zemdump
