// Command line of zemdump.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zemdump {

enum class Mode { Listing, Check, Sheet, Pattern, Help, Version };

inline constexpr std::uint32_t kDefaultScale = 1;
inline constexpr std::uint32_t kMaxScale = 64;
inline constexpr std::uint32_t kDefaultColumns = 16;
inline constexpr std::uint32_t kMaxColumns = 4096;

struct Options {
    Mode mode = Mode::Listing;
    bool json = false;
    std::uint32_t scale = kDefaultScale;
    std::uint32_t columns = kDefaultColumns;
    std::uint32_t pattern = 0;
    std::string output;   // the PNG file of --sheet or --pattern
    std::string archive;  // the archive to read
};

struct ParseResult {
    bool ok = false;
    Options options;
    std::string error;  // why the command line is not usable
};

ParseResult parseOptions(std::span<const std::string_view> args);

// The usage text, ending in a line feed.
std::string_view usageText();

}  // namespace zemdump
