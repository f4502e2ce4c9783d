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

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    std::size_t next = 0;
    // Options are examined only while two or more arguments remain, so the last
    // argument is always the settings file.
    while (args.size() - next >= 2 && !args[next].empty() && args[next][0] == '-') {
        const std::string& arg = args[next++];
        if (arg.size() < 2) {
            return std::nullopt;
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
