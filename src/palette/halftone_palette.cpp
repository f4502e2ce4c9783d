#include "palette/halftone_palette.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "archive/archive_format.hpp"
#include "driver/run_state.hpp"
#include "palette/color_registry.hpp"
#include "palette/halftone_install.hpp"
#include "platform/file.hpp"
#include "platform/sjis_messages.hpp"

namespace zem {

namespace {

constexpr std::size_t kEntryBytes = 4;
constexpr std::size_t kBlue = 0;
constexpr std::size_t kGreen = 1;
constexpr std::size_t kRed = 2;
constexpr std::size_t kFlag = 3;

// The import takes over entries 10..245: the fixed colors are in the registry
// already, and the reserved ones are left out.
constexpr int kFirstImportedIndex = 10;
constexpr int kLastImportedIndex = 245;

bool readExactly(std::FILE* stream, std::span<std::uint8_t> buffer) {
    return std::fread(buffer.data(), 1, buffer.size(), stream) == buffer.size();
}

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
        const std::size_t at = static_cast<std::size_t>(i) * kEntryBytes;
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

bool installPaletteTable(ColorRegistry& registry, std::span<const std::uint8_t, 1024> table) {
    for (int i = 0; i < ColorRegistry::kPaletteSize; ++i) {
        if (isReservedPaletteIndex(i)) {
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(i) * kEntryBytes;
        if (registry.registerColor(table[at + kRed], table[at + kGreen], table[at + kBlue], i) != i) {
            return false;
        }
    }
    return true;
}

bool installHalftonePalette(ColorRegistry& registry) {
    return installPaletteTable(registry, halftonePalette);
}

bool importPalette(RunState& run, std::string_view path) {
    const std::string name(path);
    File file = File::openRead(path);
    if (!file) {
        run.messages->print(sjis::kImportCannotRead, name.c_str());
        return false;
    }
    run.openedFiles.record(path);
    // A file too short for header and palette is no archive: no entry is ever built
    // from bytes that were not read.
    std::array<std::uint8_t, kArchiveHeaderSize> header{};
    std::array<std::uint8_t, kPaletteBytes> palette{};
    if (!readExactly(file.get(), header) || !hasArchiveMagic(header) || !readExactly(file.get(), palette)) {
        run.messages->print(sjis::kImportNotArchive, name.c_str());
        return false;
    }
    const bool allOwnIndex = registerArchiveColors(run.registry, palette);
    if (!allOwnIndex) {
        run.messages->write(sjis::kImportIncomplete);
    }
    return allOwnIndex;
}

}  // namespace zem
