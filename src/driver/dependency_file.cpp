#include "driver/dependency_file.hpp"

#include <algorithm>

#include "platform/path.hpp"

namespace zem {

namespace {

bool cannotBeWritten(char ch) {
    return ch == '\t' || ch == '\n' || ch == '\r';
}

bool needsBackslash(char ch) {
    return ch == ' ' || ch == '#' || ch == ':';
}

// A backslash right before a character that takes an escaping backslash, or at the
// end of a word, is read differently by make and by Ninja.
bool hasAmbiguousBackslash(std::string_view path) {
    for (std::size_t pos = 0; pos < path.size(); ++pos) {
        if (path[pos] == '\\' && (pos + 1 == path.size() || needsBackslash(path[pos + 1]))) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> dependencyInputs(std::string_view settingsPath, std::span<const std::string> opened) {
    std::vector<std::string> inputs = {hostPath(settingsPath)};
    for (const std::string& path : opened) {
        std::string host = hostPath(path);
        if (std::find(inputs.begin(), inputs.end(), host) == inputs.end()) {
            inputs.push_back(std::move(host));
        }
    }
    return inputs;
}

std::optional<std::string> escapeMakePath(std::string_view path) {
    if (path.empty() || std::any_of(path.begin(), path.end(), cannotBeWritten) || hasAmbiguousBackslash(path)) {
        return std::nullopt;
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

std::optional<std::string> formatDependencyFile(std::span<const std::string> targets,
                                                std::span<const std::string> prerequisites) {
    std::string rule;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::optional<std::string> word = escapeMakePath(targets[i]);
        if (!word) {
            return std::nullopt;
        }
        rule.append(i == 0 ? "" : " ").append(*word);
    }
    rule.append(":");
    std::string emptyRules;
    for (std::size_t i = 0; i < prerequisites.size(); ++i) {
        const std::optional<std::string> word = escapeMakePath(prerequisites[i]);
        if (!word) {
            return std::nullopt;
        }
        rule.append(i == 0 ? " " : " \\\n ").append(*word);
        if (i > 0) {
            emptyRules.append("\n").append(*word).append(":\n");
        }
    }
    rule.append("\n");
    return rule + emptyRules;
}

}  // namespace zem
