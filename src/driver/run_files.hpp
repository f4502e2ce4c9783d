// The files of one run and their roles.
//
// The settings file, the error file, the archive, the symbol file and the dependency
// file are identified before anything is created, so that a run never writes over one
// of its own inputs: two roles on one file refuse the run at once, and an image line or
// a *Palette statement that names one of the files the run writes refuses it when the
// line is reached. An input is compared with the outputs by the file it names (device
// and inode); two outputs by their paths, links and folders resolved, so that a
// concurrent run replacing a file (and the host reusing its inode) cannot make two
// outputs look like one. The outputs themselves are run_output.hpp's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "messages/status.hpp"
#include "platform/file_identity.hpp"
#include "platform/replacing_file.hpp"

namespace zem {

class InputFiles;

// Longest path the run accepts for its own files (259 characters plus terminator).
inline constexpr std::size_t kMaxRunPath = 259;

enum class FileRole : std::uint8_t { Settings, ErrorFile, Archive, SymbolFile, DependencyFile };

// One of the run's files as typed, and the file it named before the run began.
struct RoleFile {
    FileRole role = FileRole::Settings;
    std::string typedPath;
    FileIdentity identity;
};

struct RunFiles {
    // Settings file, error file (when named), archive, symbol file, dependency file
    // (when named).
    std::vector<RoleFile> roles;
    // Set when an image line or a *Palette statement named one of the files the run
    // writes: the run is refused, and the previous outputs stay as they were.
    std::optional<FileRole> inputNamedRole;
    // Set when the dependency file cannot name one of the paths: the run is refused.
    bool dependencyPathRefused = false;

    // A refused run leaves the previous outputs and dependency file as they were.
    bool refused() const { return inputNamedRole.has_value() || dependencyPathRefused; }
};

struct OutputPaths {
    std::string archive;
    std::string symbols;
};

// The outputs beside the settings file, with its drive, folder and name as typed, or
// in `outputFolder` (joined as joinFolder does: on POSIX hosts "c:" is a folder).
OutputPaths outputPathsFor(std::string_view settingsPath, bool pascal,
                           const std::optional<std::string>& outputFolder = std::nullopt);

// Identifies the run's files (`errorFile`, `dependencyFile` empty when there is none).
std::vector<RoleFile> identifyRunFiles(std::string_view settingsPath, std::string_view errorFile,
                                       const OutputPaths& outputs, std::string_view dependencyFile = {});

// Two roles that name one file: the file as typed for the first, and both roles' names.
struct RoleConflict {
    std::string path;
    const char* first;
    const char* second;
};
std::optional<RoleConflict> findRoleConflict(const std::vector<RoleFile>& roles);

// Refuses an image line whose file is the error file, the archive or the symbol file
// (as the readers would open it: as written, then with the settings folder in front):
// records the role and fails with the refusal's line.
Status refuseRunFileAsImage(RunFiles& files, const InputFiles& inputs, std::string_view imagePath);

// Refuses a *Palette statement whose archive is the error file, the symbol file or the
// dependency file (the run's own archive may be named: the previous one is read):
// records the role and fails with the refusal's line.
Status refuseRunFileAsPalette(RunFiles& files, std::string_view archivePath);

// The path typed for `role`, or empty when the run has no such file.
std::string typedPathOf(const std::vector<RoleFile>& roles, FileRole role);

// "settings file", "error file", "archive", "symbol file", "dependency file".
const char* roleName(FileRole role);

// Starts an output written whole at the run path `path` (Windows style, within the
// run's path limit); an empty object when it cannot be created, with the host's
// reason in `reason` when one is given.
ReplacingFile createRunOutput(std::string_view path, std::string* reason = nullptr);

// The host's text for a writer's errno value; empty for 0 (no reason known).
std::string writeFailureReason(int errorCode);

}  // namespace zem
