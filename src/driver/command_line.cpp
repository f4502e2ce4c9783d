#include "driver/command_line.hpp"

namespace zem {

std::int32_t parseVerbosity(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10U + static_cast<std::uint32_t>(text[pos] - '0');
    }
    if (negative) {
        value = 0U - value;
    }
    return static_cast<std::int32_t>(value);
}

namespace {

constexpr std::string_view kHelpLong = "--help";
constexpr std::string_view kHelpShort = "-h";
constexpr std::string_view kVersion = "--version";
constexpr std::string_view kMessagesPrefix = "--messages=";
constexpr std::string_view kWarningsLong = "--warnings";
constexpr std::string_view kWarningsShort = "-W";
constexpr std::string_view kStrict = "--strict";

// A request that stands alone on the command line: help or version.
std::optional<Request> soleRequest(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return std::nullopt;
    }
    if (args.front() == kHelpLong || args.front() == kHelpShort) {
        return Request::Help;
    }
    if (args.front() == kVersion) {
        return Request::Version;
    }
    return std::nullopt;
}

// An option that starts with "--", or "-W"; false when it is none of them.
bool parseWordOption(std::string_view arg, CommandLine& line) {
    if (arg == kWarningsLong || arg == kWarningsShort) {
        line.warnings = true;
    } else if (arg == kStrict) {
        line.strict = true;
    } else if (arg.starts_with(kMessagesPrefix)) {
        line.messageForm = std::string(arg.substr(kMessagesPrefix.size()));
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<MessageForm> chooseMessageForm(const std::optional<std::string>& option, const char* environment,
                                             std::string& unknown) {
    std::string_view name = kShiftJisFormName;
    if (option) {
        name = *option;
    } else if (environment != nullptr) {
        name = environment;
    }
    const std::optional<MessageForm> form = parseMessageForm(name);
    if (!form) {
        unknown = std::string(name);
    }
    return form;
}

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    if (const std::optional<Request> request = soleRequest(args)) {
        line.request = *request;
        return line;
    }
    std::size_t next = 0;
    // Options are examined only while two or more arguments remain, so the last
    // argument is always the settings file.
    while (args.size() - next >= 2 && !args[next].empty() && args[next][0] == '-') {
        const std::string& arg = args[next++];
        if (arg.size() < 2) {
            return std::nullopt;
        }
        if (arg[1] == '-' || arg[1] == 'W') {
            if (!parseWordOption(arg, line)) {
                return std::nullopt;
            }
            continue;
        }
        switch (arg[1]) {
            case 'o':
                if (arg.size() > 2) {
                    line.errorFile = arg.substr(2);
                } else {
                    // "-o" right before the settings file would take the settings file
                    // for the error file (and truncate it): a usage error instead.
                    if (args.size() - next < 2) {
                        return std::nullopt;
                    }
                    line.errorFile = args[next++];
                }
                break;
            case 'p':
                line.pascal = true;
                break;
            case 'v':
                line.verbosity = arg.size() > 2 ? parseVerbosity(std::string_view(arg).substr(2)) : 2;
                break;
            default:
                return std::nullopt;
        }
    }
    line.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
    return line;
}

}  // namespace zem
