#include "driver/dependency_file.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <optional>

#include "platform/file_identity.hpp"
#include "platform/path.hpp"

namespace zem {

namespace {

// Characters that one of the two tools reads as something else wherever they stand,
// with no escaped form that both read as the character:
// - control characters: Ninja ends a path there (a line feed ends the rule);
// - '"', '&', '\'', '<', '>', '^', '`': Ninja ends a path there, and keeps the
//   backslash of an escaped one;
// - ';' starts a recipe in make, '|' its order-only prerequisites; both end a path
//   in Ninja;
// - '*', '?', '[': make expands a wildcard, and Ninja keeps the backslash that would
//   stop it;
// - '%' makes the empty rule of a path a pattern rule in make; '=' makes a rule a
//   variable assignment. Ninja keeps a backslash before either.
bool misreadAnywhere(char ch) {
    constexpr std::string_view kMisreadCharacters = "\"&'<>^`;|*?[%=";
    const auto byte = static_cast<unsigned char>(ch);
    return byte < 0x20 || byte == 0x7f || kMisreadCharacters.find(ch) != std::string_view::npos;
}

bool needsBackslash(char ch) {
    return ch == ' ' || ch == '#' || ch == ':';
}

// make reads "lib(member)" as a member of the archive lib.
bool namesArchiveMember(std::string_view path) {
    const std::size_t open = path.find('(');
    return open != std::string_view::npos && open > 0 && path.back() == ')';
}

// Characters misread only where they stand: a '~' at the start (make puts a home
// folder in its place), a ':' at the end (Ninja keeps its backslash), a ')' that ends
// an archive member, and a backslash at the end or before a blank, '#', ':' or '$'
// (make and Ninja count the backslashes of such a run differently).
bool misreadAt(std::string_view path, std::size_t pos) {
    const char ch = path[pos];
    const bool last = pos + 1 == path.size();
    switch (ch) {
        case '~':
            return pos == 0;
        case ':':
            return last;
        case ')':
            return last && namesArchiveMember(path);
        case '\\':
            return last || needsBackslash(path[pos + 1]) || path[pos + 1] == '$';
        default:
            return misreadAnywhere(ch);
    }
}

// Appends the escaped word of `path`, or returns the reason it has none.
std::optional<UnwritablePath> appendWord(std::string& out, std::string_view path) {
    std::variant<std::string, UnwritablePath> word = escapeMakePath(path);
    if (auto* refused = std::get_if<UnwritablePath>(&word)) {
        return std::move(*refused);
    }
    out.append(std::get<std::string>(word));
    return std::nullopt;
}

}  // namespace

std::vector<std::string> dependencyInputs(std::string_view settingsPath, std::span<const std::string> opened,
                                          std::span<const RoleFile> runFiles) {
    const auto writtenByRun = [runFiles](const std::string& host) {
        const FileIdentity identity = identifyFile(host);
        return std::any_of(runFiles.begin(), runFiles.end(), [&identity](const RoleFile& file) {
            return file.role != FileRole::Settings && sameFile(file.identity, identity);
        });
    };
    std::vector<std::string> inputs = {hostPath(settingsPath)};
    for (const std::string& path : opened) {
        std::string host = hostPath(path);
        if (std::find(inputs.begin(), inputs.end(), host) == inputs.end() && !writtenByRun(host)) {
            inputs.push_back(std::move(host));
        }
    }
    return inputs;
}

std::variant<std::string, UnwritablePath> escapeMakePath(std::string_view path) {
    assert(!path.empty());
    for (std::size_t pos = 0; pos < path.size(); ++pos) {
        if (misreadAt(path, pos)) {
            return UnwritablePath{std::string(path), path[pos]};
        }
    }
    std::string out;
    out.reserve(path.size() + path.size() / 4);
    for (const char ch : path) {
        if (needsBackslash(ch)) {
            out.push_back('\\');
        }
        out.push_back(ch);
        if (ch == '$') {
            out.push_back('$');
        }
    }
    return out;
}

std::variant<std::string, UnwritablePath> formatDependencyFile(std::span<const std::string> targets,
                                                               std::span<const std::string> prerequisites) {
    std::string rule;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        rule.append(i == 0 ? "" : " ");
        if (std::optional<UnwritablePath> refused = appendWord(rule, targets[i])) {
            return std::move(*refused);
        }
    }
    rule.append(":");
    std::string emptyRules;
    for (std::size_t i = 0; i < prerequisites.size(); ++i) {
        rule.append(i == 0 ? " " : " \\\n ");
        const std::size_t wordStart = rule.size();
        if (std::optional<UnwritablePath> refused = appendWord(rule, prerequisites[i])) {
            return std::move(*refused);
        }
        if (i > 0) {
            emptyRules.append("\n").append(rule, wordStart).append(":\n");
        }
    }
    rule.append("\n");
    return rule + emptyRules;
}

std::string describeCharacter(char character) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte > 0x20 && byte < 0x7f) {
        return std::string{'\'', character, '\''};
    }
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), "0x%02X", static_cast<unsigned>(byte));
    return hex.data();
}

}  // namespace zem
