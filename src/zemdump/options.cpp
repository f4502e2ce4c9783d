#include "options.hpp"

#include <charconv>
#include <optional>

namespace zemdump {

namespace {

constexpr std::string_view kUsage =
    "usage: zemdump [--json] FILE.ZEM              list header, palette and patterns\n"
    "       zemdump --check FILE.ZEM               check the archive (exit 0 sound, 1 not)\n"
    "       zemdump [--scale K] [--columns N] --sheet OUT.png FILE.ZEM\n"
    "                                              contact sheet of every pattern\n"
    "       zemdump [--scale K] --pattern N OUT.png FILE.ZEM\n"
    "                                              one pattern at its own size\n"
    "       zemdump -h | --help\n"
    "       zemdump --version\n"
    "exit status: 0 ok, 1 invalid archive or failure, 2 usage error\n";

// A whole decimal number within [low, high].
bool parseNumber(std::string_view text, std::uint32_t low, std::uint32_t high, std::uint32_t& value) {
    std::uint32_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (ec != std::errc{} || ptr != end || text.empty() || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

ParseResult failure(std::string error) {
    ParseResult result;
    result.error = std::move(error);
    return result;
}

// Sets the mode once; a second mode option is an error.
bool chooseMode(Options& options, Mode mode, bool& chosen) {
    if (chosen) {
        return false;
    }
    options.mode = mode;
    chosen = true;
    return true;
}

// "-h", "--help" or "--version": what the whole command line then asks for.
std::optional<Mode> informationRequest(std::string_view arg) {
    if (arg == "-h" || arg == "--help") {
        return Mode::Help;
    }
    if (arg == "--version") {
        return Mode::Version;
    }
    return std::nullopt;
}

}  // namespace

std::string_view usageText() {
    return kUsage;
}

ParseResult parseOptions(std::span<const std::string_view> args) {
    Options options;
    bool modeChosen = false;
    bool scaleGiven = false;
    bool columnsGiven = false;
    std::size_t i = 0;
    // Takes the argument after the current one as an option's value.
    const auto next = [&](std::string_view& value) {
        if (i + 1 >= args.size()) {
            return false;
        }
        value = args[++i];
        return true;
    };
    for (; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string_view value;
        if (const std::optional<Mode> request = informationRequest(arg)) {
            options.mode = *request;
            ParseResult result;
            result.ok = true;
            result.options = options;
            return result;
        }
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--check") {
            if (!chooseMode(options, Mode::Check, modeChosen)) {
                return failure("only one of --check, --sheet and --pattern may be given");
            }
        } else if (arg == "--sheet") {
            if (!chooseMode(options, Mode::Sheet, modeChosen)) {
                return failure("only one of --check, --sheet and --pattern may be given");
            }
            if (!next(value)) {
                return failure("--sheet needs an output file");
            }
            options.output = value;
        } else if (arg == "--pattern") {
            if (!chooseMode(options, Mode::Pattern, modeChosen)) {
                return failure("only one of --check, --sheet and --pattern may be given");
            }
            if (!next(value) || !parseNumber(value, 0, 0xFFFF, options.pattern)) {
                return failure("--pattern needs a pattern number 0-65535 and an output file");
            }
            if (!next(value)) {
                return failure("--pattern needs an output file after the pattern number");
            }
            options.output = value;
        } else if (arg == "--scale") {
            if (!next(value) || !parseNumber(value, 1, kMaxScale, options.scale)) {
                return failure("--scale needs a number from 1 to 64");
            }
            scaleGiven = true;
        } else if (arg == "--columns") {
            if (!next(value) || !parseNumber(value, 1, kMaxColumns, options.columns)) {
                return failure("--columns needs a number from 1 to 4096");
            }
            columnsGiven = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return failure("unknown option '" + std::string(arg) + "'");
        } else if (!options.archive.empty()) {
            return failure("only one archive may be given");
        } else {
            options.archive = arg;
        }
    }
    if (options.archive.empty()) {
        return failure("no archive given");
    }
    if (options.json && options.mode != Mode::Listing) {
        return failure("--json goes only with the listing");
    }
    if (scaleGiven && options.mode != Mode::Sheet && options.mode != Mode::Pattern) {
        return failure("--scale goes only with --sheet or --pattern");
    }
    if (columnsGiven && options.mode != Mode::Sheet) {
        return failure("--columns goes only with --sheet");
    }
    ParseResult result;
    result.ok = true;
    result.options = options;
    return result;
}

}  // namespace zemdump
