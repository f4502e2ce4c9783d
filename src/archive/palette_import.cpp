#include "archive/palette_import.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "archive/archive_format.hpp"
#include "messages/message_id.hpp"
#include "messages/message_sink.hpp"
#include "palette/color_registry.hpp"
#include "palette/fixed_colors.hpp"

namespace zem {

namespace {

constexpr std::size_t kBlue = 0;
constexpr std::size_t kGreen = 1;
constexpr std::size_t kRed = 2;
constexpr std::size_t kFlag = 3;

// The import takes over entries 10..245: the fixed colors are in the registry
// already, and the reserved ones are left out.
constexpr int kFirstImportedIndex = 10;
constexpr int kLastImportedIndex = 245;

bool hasArchiveMagic(std::span<const std::uint8_t> header) {
    for (std::uint32_t i = 0; i < kArchiveMagicLength; ++i) {
        if (header[i] != static_cast<std::uint8_t>(kArchiveMagic[i])) {
            return false;
        }
    }
    return true;
}

// Registers the colors an archive's palette owned before its end-of-run fill.
// Returns false when any of them did not get its own index.
bool registerArchiveColors(ColorRegistry& registry, std::span<const std::uint8_t, kPaletteBytes> palette) {
    bool allOwnIndex = true;
    for (int i = kFirstImportedIndex; i <= kLastImportedIndex; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * kPaletteEntryBytes;
        if (palette[at + kFlag] != 0) {
            continue;  // a fill color of the old run
        }
        const int got = registry.registerColor(palette[at + kRed], palette[at + kGreen], palette[at + kBlue], i);
        if (got != i) {
            allOwnIndex = false;
        }
    }
    return allOwnIndex;
}

}  // namespace

PaletteImport importPalette(ColorRegistry& registry, MessageSink& messages, InputFile& input, std::string_view path) {
    const std::string name(path);
    if (!input) {
        messages.warning(input.notRegular ? msg::ImportNotRegular : msg::ImportCannotRead, name.c_str());
        return PaletteImport::NotTaken;
    }
    // A file too short for header and palette is no archive: no entry is ever built
    // from bytes that were not read.
    std::array<std::uint8_t, kArchiveHeaderSize> header{};
    std::array<std::uint8_t, kPaletteBytes> palette{};
    std::FILE* stream = input.file.get();
    if (!readExact(stream, header) || !hasArchiveMagic(header) || !readExact(stream, palette)) {
        messages.warning(msg::ImportNotArchive, name.c_str());
        return PaletteImport::NotTaken;
    }
    if (!registerArchiveColors(registry, palette)) {
        messages.warning(msg::ImportIncomplete);
        return PaletteImport::Incomplete;
    }
    return PaletteImport::TakenOver;
}

}  // namespace zem
