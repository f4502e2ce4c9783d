// The dependency file of a run (--depfile): which files the outputs were made from,
// in the Makefile syntax that GNU make includes and Ninja reads (`deps = gcc`).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/run_files.hpp"

namespace zem {

// The prerequisites of a run: the settings file, then every file it opened, in the
// order first opened, each once, under the path this host opened it with ("\\" as
// "/"). A file the run writes (one of `runFiles` other than the settings file, such
// as the archive that a `*Palette` statement reads back) is left out: an output is
// never its own prerequisite.
std::vector<std::string> dependencyInputs(std::string_view settingsPath, std::span<const std::string> opened,
                                          std::span<const RoleFile> runFiles);

// A path that the dependency file cannot name, and the first character that makes it
// so: GNU make or Ninja would read the path as another one (or as several), and no
// escaped form reads the same in both.
struct UnwritablePath {
    std::string path;
    char character = 0;
};

// One path as a word of a make rule: blanks, '#' and ':' behind a backslash, '$' as
// "$$"; or the character that no form lets both read (see dependency_file.cpp for
// the list). `path` is not empty.
std::variant<std::string, UnwritablePath> escapeMakePath(std::string_view path);

// The whole dependency file: one rule naming every target with every prerequisite
// (one a line), then an empty rule for each prerequisite after the first, so a build
// does not stop when an image is dropped from the settings file and deleted. Or the
// first path, targets first, that cannot be written.
std::variant<std::string, UnwritablePath> formatDependencyFile(std::span<const std::string> targets,
                                                               std::span<const std::string> prerequisites);

// The character of a refusal as a message shows it: 'c' when printable, else 0xNN.
std::string describeCharacter(char character);

}  // namespace zem
