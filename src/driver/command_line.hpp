// The command line: «zem [-v[n]] [-p] [-o <error file>] [--output-dir <dir>]
// [--depfile <file>] [--messages=FORM] [-w] [-W] [--strict] [--watch] <settings file>»,
// or «zem --help»,
// «zem -h», «zem --version» alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "platform/user_locale.hpp"

namespace zem {

// What the command line asks for.
enum class Request { Convert, Help, Version };

// Why a command line is not understood.
enum class UsageError : std::uint8_t {
    None,
    UnknownOption,        // an option zem does not know
    ValueMissing,         // an option without its value
    OptionAfterSettings,  // an option, or another argument, after the settings file
    NoSettingsFile,       // nothing left for the settings file
};

struct CommandLine {
    Request request = Request::Convert;
    std::int32_t verbosity = 1;
    bool pascal = false;
    std::optional<std::string> errorFile;
    std::optional<std::string> outputDir;    // folder for both outputs instead of the settings file's
    std::optional<std::string> depfile;      // dependency file written after a completed run
    std::optional<std::string> messageForm;  // FORM of "--messages=FORM", as written
    bool warnings = false;                   // "-W" or "--warnings" (warnings are on anyway)
    bool noWarnings = false;                 // "-w" or "--no-warnings" (-W and --strict win)
    bool strict = false;                     // "--strict": a warning fails the run
    bool watch = false;                      // "--watch": run again whenever an input changes
    std::vector<std::string> rest;           // what remains after the options
    UsageError error = UsageError::None;
    std::string errorArgument;  // the argument the error is about
    bool optionsRead = false;   // every option was understood (an error is about what follows)

    // The settings file, when the command line names exactly one after its options.
    bool namesSettingsFile() const { return error == UsageError::None && rest.size() == 1; }
};

// Parses the options; a command line that is not understood says why in `error`.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The name of the environment variable that chooses the message form.
inline constexpr char kMessagesVariable[] = "ZEM_MESSAGES";

// The form the user's locale asks for: Japanese in Shift-JIS the Shift-JIS form, other
// Japanese the UTF-8 form, anything else English.
MessageForm formForLocale(UserLocale locale);

// The message form: the option's, else the environment variable's (`environment`, or
// null when it is not set), else the locale's. An unknown name gives nothing and is
// left in `unknown`.
std::optional<MessageForm> chooseMessageForm(const std::optional<std::string>& option, const char* environment,
                                             UserLocale locale, std::string& unknown);

// The value of "-v<n>": blanks, an optional sign, decimal digits; 0 without digits.
std::int32_t parseVerbosity(std::string_view text);

}  // namespace zem
