// Command line of zemdump.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zemdump {

enum class Mode { Listing, Check, Sheet, Pattern, Page, Help, Version };

inline constexpr std::uint32_t kDefaultScale = 1;
inline constexpr std::uint32_t kMaxScale = 64;
inline constexpr std::uint32_t kDefaultColumns = 16;
inline constexpr std::uint32_t kMaxColumns = 4096;
// The memory budget for the archive's bytes, in MiB: a file, pipe or device that goes
// on past it fails there. zem's archives hold a game's sprites and fonts, far below the
// default; the largest --budget (1 TiB) is still far below the format's own bound of
// 65535 records of up to 4 GiB.
inline constexpr std::uint32_t kDefaultBudgetMib = 256;
inline constexpr std::uint32_t kMaxBudgetMib = std::uint32_t{1} << 20;
inline constexpr unsigned kMibShift = 20;

struct Options {
    Mode mode = Mode::Listing;
    bool json = false;
    std::uint32_t scale = kDefaultScale;
    std::uint32_t columns = kDefaultColumns;
    std::uint32_t pattern = 0;
    std::uint32_t budgetMib = kDefaultBudgetMib;
    std::string output;   // the PNG file of --sheet or --pattern, the page of --html
    std::string symbols;  // the symbol file of --symbols (C header or Pascal unit), or empty
    std::string archive;  // the archive to read
};

// True for the modes that write a file (a picture or the page).
constexpr bool writesFile(Mode mode) {
    return mode == Mode::Sheet || mode == Mode::Pattern || mode == Mode::Page;
}

struct ParseResult {
    bool ok = false;
    Options options;
    std::string error;  // why the command line is not usable
};

ParseResult parseOptions(std::span<const std::string_view> args);

// The memory budget in bytes.
constexpr std::uint64_t budgetBytes(const Options& options) {
    return std::uint64_t{options.budgetMib} << kMibShift;
}

// The usage text, ending in a line feed.
std::string_view usageText();

}  // namespace zemdump
