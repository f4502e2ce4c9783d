#include "driver/command_line.hpp"

#include <array>

namespace zem {

namespace {

constexpr std::string_view kOutputDirOption = "--output-dir";
constexpr std::string_view kDepfileOption = "--depfile";
constexpr std::string_view kMessagesOption = "--messages";
constexpr std::string_view kWarningsOption = "--warnings";
constexpr std::string_view kNoWarningsOption = "--no-warnings";
constexpr std::string_view kStrictOption = "--strict";
constexpr std::string_view kWatchOption = "--watch";
constexpr std::string_view kHelpLong = "--help";
constexpr std::string_view kHelpShort = "-h";
constexpr std::string_view kVersion = "--version";

// A request that stands alone on the command line: help or version.
std::optional<Request> soleRequest(const std::vector<std::string>& args) {
    // With a second argument the same words are no request: "--help x" reaches the option loop,
    // where takeLongOption refuses it.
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

// The option's value, from "--name=value" or from the next argument; nothing when it
// is missing or empty.
std::optional<std::string> takeOptionValue(const std::vector<std::string>& args, std::size_t& next,
                                           std::string_view arg, std::string_view name) {
    std::string value;
    if (arg.size() > name.size()) {
        // Skips the name and its '=', so "--depfile=a=b" gives "a=b".
        value = arg.substr(name.size() + 1);
    } else if (args.size() - next >= 2) {
        // `next` already stands past the option, so two arguments left means a value and, after
        // it, the settings file. Moving `next` here keeps the caller's loop from reading the value
        // as an option.
        value = args[next++];
    }
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

// The character after the name must be '=' or the end, so "--messagesX" is not taken for
// "--messages". The prefix test runs first and keeps the index within `arg`.
bool isLongOption(std::string_view arg, std::string_view name) {
    return arg.starts_with(name) && (arg.size() == name.size() || arg[name.size()] == '=');
}

// The long options that take a value, and where the value goes.
struct ValueOption {
    std::string_view name;
    std::optional<std::string> CommandLine::*value;
};
constexpr std::array<ValueOption, 3> kValueOptions{{
    {kMessagesOption, &CommandLine::messageForm},
    {kOutputDirOption, &CommandLine::outputDir},
    {kDepfileOption, &CommandLine::depfile},
}};

// Reads one "--name value" or "--name=value" option, or a long flag: None, or why it is
// not understood.
UsageError takeLongOption(const std::vector<std::string>& args, std::size_t& next, std::string_view arg,
                          CommandLine& line) {
    if (arg == kWarningsOption || arg == kStrictOption || arg == kNoWarningsOption || arg == kWatchOption) {
        (arg == kStrictOption     ? line.strict
         : arg == kWarningsOption ? line.warnings
         : arg == kWatchOption    ? line.watch
                                  : line.noWarnings) = true;
        return UsageError::None;
    }
    for (const ValueOption& option : kValueOptions) {
        if (!isLongOption(arg, option.name)) {
            continue;
        }
        // "--name" right before the settings file would take it for its value.
        if (arg.size() == option.name.size() && args.size() - next < 2) {
            return UsageError::NoSettingsFile;
        }
        line.*option.value = takeOptionValue(args, next, arg, option.name);
        return (line.*option.value).has_value() ? UsageError::None : UsageError::ValueMissing;
    }
    return UsageError::UnknownOption;
}

}  // namespace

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
    // Unsigned arithmetic lets a long number wrap modulo 2^32 instead of overflowing a signed
    // type: "4294967297" gives 1. A minus sign is applied the same way: for "-3", 0 - 3 wraps to
    // 4294967293, which converts to -3.
    std::uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10U + static_cast<std::uint32_t>(text[pos] - '0');
    }
    if (negative) {
        value = 0U - value;
    }
    return static_cast<std::int32_t>(value);
}

MessageForm formForLocale(UserLocale locale) {
    switch (locale) {
        case UserLocale::JapaneseShiftJis:
            return MessageForm::ShiftJis;
        case UserLocale::JapaneseUtf8:
            return MessageForm::Utf8;
        case UserLocale::Other:
            break;
    }
    return MessageForm::English;
}

std::optional<MessageForm> chooseMessageForm(const std::optional<std::string>& option, const char* environment,
                                             UserLocale locale, std::string& unknown) {
    std::string_view name;
    // The first source present decides alone: an unknown name in the option does not fall back to
    // the environment or the locale.
    if (option) {
        name = *option;
    } else if (environment != nullptr) {
        name = environment;
    } else {
        return formForLocale(locale);
    }
    const std::optional<MessageForm> form = parseMessageForm(name);
    if (!form) {
        unknown = std::string(name);
    }
    return form;
}

namespace {

// Reads the option `arg` (the next arguments may hold its value): false with the error
// when it is not understood.
bool takeOption(const std::vector<std::string>& args, std::size_t& next, const std::string& arg, CommandLine& line) {
    const auto fail = [&](UsageError error) {
        line.error = error;
        line.errorArgument = arg;
        return false;
    };
    if (arg.size() < 2) {
        return fail(UsageError::UnknownOption);
    }
    switch (arg[1]) {
        case '-':
            if (const UsageError error = takeLongOption(args, next, arg, line); error != UsageError::None) {
                return fail(error);
            }
            return true;
        case 'o':
            if (arg.size() > 2) {
                line.errorFile = arg.substr(2);
                return true;
            }
            // "-o" right before the settings file would take the settings file for the
            // error file (and truncate it): a usage error instead.
            if (args.size() - next < 2) {
                return fail(UsageError::NoSettingsFile);
            }
            line.errorFile = args[next++];
            return true;
        case 'p':
        case 'W':
        case 'w':
            if (arg.size() != 2) {
                return fail(UsageError::UnknownOption);
            }
            (arg[1] == 'p' ? line.pascal : arg[1] == 'W' ? line.warnings : line.noWarnings) = true;
            return true;
        case 'v':
            line.verbosity = arg.size() > 2 ? parseVerbosity(std::string_view(arg).substr(2)) : 2;
            return true;
        default:
            return fail(UsageError::UnknownOption);
    }
}

// Whether the one argument left reads as an option rather than as a settings file.
bool looksLikeOption(const std::string& arg) {
    CommandLine probe;
    const std::vector<std::string> alone = {arg, "settings"};
    std::size_t next = 1;
    return arg.size() >= 2 && arg[0] == '-' &&
           (takeOption(alone, next, arg, probe) || probe.error != UsageError::UnknownOption);
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    if (const std::optional<Request> request = soleRequest(args)) {
        line.request = *request;
        line.optionsRead = true;
        return line;
    }
    std::size_t next = 0;
    // Options are examined only while two or more arguments remain, so the last
    // argument is always the settings file.
    while (args.size() - next >= 2 && !args[next].empty() && args[next][0] == '-') {
        const std::string& arg = args[next++];
        if (!takeOption(args, next, arg, line)) {
            return line;
        }
    }
    line.optionsRead = true;
    line.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
    if (line.rest.empty() || (line.rest.size() == 1 && looksLikeOption(line.rest.front()))) {
        line.error = UsageError::NoSettingsFile;
        line.errorArgument = line.rest.empty() ? std::string() : line.rest.front();
    } else if (line.rest.size() > 1) {
        line.error = UsageError::OptionAfterSettings;
        line.errorArgument = line.rest[1];
    }
    return line;
}

}  // namespace zem
