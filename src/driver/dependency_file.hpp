// The dependency file of a run (--depfile): which files the outputs were made from,
// in the Makefile syntax that GNU make includes and Ninja reads (`deps = gcc`).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zem {

// The prerequisites of a run: the settings file, then every file it opened, in the
// order first opened, each once, under the path this host opened it with ("\\" as
// "/").
std::vector<std::string> dependencyInputs(std::string_view settingsPath, std::span<const std::string> opened);

// One path as a word of a make rule: blanks, '#' and ':' behind a backslash, '$' as
// "$$". Nothing when the path cannot be written as one word that GNU make and Ninja
// read alike: empty, holding a tab, a line feed or a carriage return, or with a
// backslash at its end or before a blank, '#' or ':'.
std::optional<std::string> escapeMakePath(std::string_view path);

// The whole dependency file: one rule naming every target with every prerequisite
// (one a line), then an empty rule for each prerequisite after the first, so a build
// does not stop when an image is dropped from the settings file and deleted. Nothing
// when a path cannot be written.
std::optional<std::string> formatDependencyFile(std::span<const std::string> targets,
                                                std::span<const std::string> prerequisites);

}  // namespace zem
