/*
 * Turns the command line into an Options value or one error line. parseOptions walks the arguments
 * from left to right; takeArgument handles one at a time and moves the walk past the values it
 * uses up. Rules that tie options to a mode wait until the walk is over, which lets options stand
 * before or after the mode and the archive. The first error ends the parse.
 */
#include "options.hpp"

#include <charconv>
#include <optional>
#include <string>

namespace zemdump {

namespace {

// The default budget and the exit statuses are plain text here, so they have to follow the default
// in Options and the constants in main.cpp.
constexpr std::string_view kUsage =
    "usage: zemdump [--json] FILE.ZEM              list header, palette and patterns\n"
    "       zemdump --check FILE.ZEM               check the archive (exit 0 sound, 1 not)\n"
    "       zemdump [--scale K] [--columns N] --sheet OUT.png FILE.ZEM\n"
    "                                              contact sheet of every pattern\n"
    "       zemdump [--scale K] --pattern N OUT.png FILE.ZEM\n"
    "                                              one pattern at its own size\n"
    "       zemdump [--scale K] [--symbols FILE.ZEH|FILE.pas] --html OUT.html FILE.ZEM\n"
    "                                              a page of every pattern, its constants and the palette\n"
    "       zemdump -h | --help\n"
    "       zemdump --version\n"
    "       --budget MIB with any mode: hold at most MIB MiB of the archive (default 256)\n"
    "exit status: 0 ok, 1 invalid archive or failure, 2 usage error\n";

// A whole decimal number within [low, high].
bool parseNumber(std::string_view text, std::uint32_t low, std::uint32_t high, std::uint32_t& value) {
    std::uint32_t parsed = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no sign here, so " 5", "+5" and "-5" fail. "12x" stops
    // before the end and fails on `ptr`, and 4294967296 fails as out of range. Leading zeros pass:
    // "007" is 7. On failure `value` keeps what it had.
    const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (ec != std::errc{} || ptr != end || text.empty() || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// Leaves `ok` alone and so relies on ParseResult starting out as not ok.
ParseResult failure(std::string error) {
    ParseResult result;
    result.error = std::move(error);
    return result;
}

// Sets the mode once; a second mode option is an error.
bool chooseMode(Options& options, Mode mode, bool& chosen) {
    // A separate flag is needed because the mode has a value from the start. Naming the same mode
    // twice, as in "--check --check", is refused too.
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

constexpr char kOneMode[] = "only one of --check, --sheet, --pattern and --html may be given";

// The walk over the arguments: where it stands and what it has seen so far.
struct ArgumentWalk {
    // A view of the caller's arguments, which have to outlive the walk.
    std::span<const std::string_view> args;
    std::size_t at = 0;
    Options options;
    bool modeChosen = false;
    // Whether the option was given, which its value cannot tell: a given number may equal the
    // default. checkCombination uses both flags to refuse a misplaced option.
    bool scaleGiven = false;
    bool columnsGiven = false;

    // Takes the argument after the current one as an option's value.
    bool next(std::string_view& value) {
        // Moves `at` onto the value, and the loop's own step then goes past it. In "--scale 3
        // a.zem" the walk goes from 0 to 1 here and to 2 in the loop. The value is taken as it
        // stands, even when it begins with a dash.
        if (at + 1 >= args.size()) {
            return false;
        }
        value = args[++at];
        return true;
    }
};

// The modes that write a file: the mode, then the output (after the pattern number).
std::optional<std::string> takeOutputMode(ArgumentWalk& walk, Mode mode) {
    // The mode is claimed before any value is taken, so a second mode is reported as such even
    // when its values are missing.
    if (!chooseMode(walk.options, mode, walk.modeChosen)) {
        return kOneMode;
    }
    std::string_view value;
    if (mode == Mode::Pattern) {
        // Only the range of the number can be judged here, as the archive is not open yet.
        if (!walk.next(value) || !parseNumber(value, 0, 0xFFFF, walk.options.pattern)) {
            return "--pattern needs a pattern number 0-65535 and an output file";
        }
        if (!walk.next(value)) {
            return "--pattern needs an output file after the pattern number";
        }
    } else if (!walk.next(value)) {
        return mode == Mode::Sheet ? "--sheet needs an output file" : "--html needs an output file";
    }
    walk.options.output = value;
    return std::nullopt;
}

// One argument other than the help options; the error line when it is wrong.
std::optional<std::string> takeArgument(ArgumentWalk& walk, std::string_view arg) {
    std::string_view value;
    if (arg == "--json") {
        // Not a mode but a form of the listing, so it skips chooseMode; checkCombination refuses
        // it with other modes.
        walk.options.json = true;
    } else if (arg == "--check") {
        if (!chooseMode(walk.options, Mode::Check, walk.modeChosen)) {
            return kOneMode;
        }
    } else if (arg == "--sheet") {
        return takeOutputMode(walk, Mode::Sheet);
    } else if (arg == "--pattern") {
        return takeOutputMode(walk, Mode::Pattern);
    } else if (arg == "--html") {
        return takeOutputMode(walk, Mode::Page);
    } else if (arg == "--symbols") {
        // An empty name is refused because an empty `symbols` stands for "no symbol file" in the
        // later checks and in main.cpp.
        if (!walk.next(value) || value.empty()) {
            return "--symbols needs a symbol file (C header or Pascal unit)";
        }
        walk.options.symbols = value;
    } else if (arg == "--scale") {
        // A repeated option overwrites the earlier value, so the last one counts. The limits in
        // this message and in the two below are written out and have to change along with
        // kMaxScale, kMaxColumns and kMaxBudgetMib.
        if (!walk.next(value) || !parseNumber(value, 1, kMaxScale, walk.options.scale)) {
            return "--scale needs a number from 1 to 64";
        }
        walk.scaleGiven = true;
    } else if (arg == "--columns") {
        if (!walk.next(value) || !parseNumber(value, 1, kMaxColumns, walk.options.columns)) {
            return "--columns needs a number from 1 to 4096";
        }
        walk.columnsGiven = true;
    } else if (arg == "--budget") {
        if (!walk.next(value) || !parseNumber(value, 1, kMaxBudgetMib, walk.options.budgetMib)) {
            return "--budget needs a number of MiB from 1 to 1048576";
        }
    } else if (arg.size() > 1 && arg[0] == '-') {
        // A lone "-" is too short for this branch and is taken as the archive's name.
        return "unknown option '" + std::string(arg) + "'";
    } else if (!walk.options.archive.empty()) {
        return "only one archive may be given";
    } else {
        // An empty argument leaves `archive` empty, which checkCombination later reports as no
        // archive given.
        walk.options.archive = arg;
    }
    return std::nullopt;
}

// The options that go only with some modes; the error line when one is misplaced.
std::optional<std::string> checkCombination(const ArgumentWalk& walk) {
    const Options& options = walk.options;
    // The checks run in a fixed order and only the first misfit is reported. --budget has no check
    // because it goes with any mode.
    if (options.archive.empty()) {
        return "no archive given";
    }
    if (options.json && options.mode != Mode::Listing) {
        return "--json goes only with the listing";
    }
    // writesFile stands for the three modes named in the text, so a further mode that writes a
    // file would need the text changed.
    if (walk.scaleGiven && !writesFile(options.mode)) {
        return "--scale goes only with --sheet, --pattern or --html";
    }
    if (!options.symbols.empty() && options.mode != Mode::Page) {
        return "--symbols goes only with --html";
    }
    if (walk.columnsGiven && options.mode != Mode::Sheet) {
        return "--columns goes only with --sheet";
    }
    return std::nullopt;
}

ParseResult success(const Options& options) {
    ParseResult result;
    result.ok = true;
    result.options = options;
    return result;
}

}  // namespace

std::string_view usageText() {
    return kUsage;
}

ParseResult parseOptions(std::span<const std::string_view> args) {
    ArgumentWalk walk;
    walk.args = args;
    for (; walk.at < args.size(); ++walk.at) {
        const std::string_view arg = args[walk.at];
        // Asked before takeArgument, and it ends the parse at once, with no need for an archive.
        // "--help --bogus" succeeds, while "--bogus --help" fails on the first argument. As the
        // value of an option, "--help" is not seen here.
        if (const std::optional<Mode> request = informationRequest(arg)) {
            // A copy, so that the request replaces a mode chosen earlier without going through
            // chooseMode and its one-mode rule.
            Options information = walk.options;
            information.mode = *request;
            return success(information);
        }
        if (std::optional<std::string> error = takeArgument(walk, arg)) {
            return failure(std::move(*error));
        }
    }
    // Possible only after the last argument: in "--json --check a.zem" the mode that rules out
    // --json comes second.
    if (std::optional<std::string> error = checkCombination(walk)) {
        return failure(std::move(*error));
    }
    return success(walk.options);
}

}  // namespace zemdump
