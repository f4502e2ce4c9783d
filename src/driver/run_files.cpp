/*
 * Derives the paths a run writes to, takes the identity of each of its files, and tests later
 * paths against those identities. identifyRunFiles builds the role list from the result of
 * outputPathsFor, and findRoleConflict compares its entries with one another. The two refuse
 * functions compare the inputs met during the run with the same list and record a hit in
 * RunFiles::inputNamedRole, which endRun reads through refused(). The list has to be built before
 * any output is created, because the identities are not taken again.
 */
#include "driver/run_files.hpp"

#include <cerrno>

#include "driver/input_files.hpp"
#include "platform/host_files.hpp"
#include "platform/path.hpp"
#include "platform/sjis.hpp"
#include "platform/text_writer.hpp"

namespace zem {

namespace {

FileIdentity identifyRunPath(std::string_view path) {
    return identifyFile(hostPath(path));
}

// The role among the files the run writes (but `allowed`) that `identity` names, if any.
std::optional<FileRole> writtenRoleOf(const std::vector<RoleFile>& roles, const FileIdentity& identity,
                                      std::optional<FileRole> allowed = std::nullopt) {
    for (const RoleFile& file : roles) {
        // The settings file is only read, so naming it as an input overwrites nothing. With
        // `allowed` empty the second test holds for every role and skips none.
        if (file.role != FileRole::Settings && file.role != allowed && sameFile(file.identity, identity)) {
            return file.role;
        }
    }
    return std::nullopt;
}

// Two roles on one file. Outputs are compared by their resolved paths: their files
// may be replaced by another run between two looks, and a new file may then take the
// device and inode an old one had.
bool sameRoleFile(const RoleFile& first, const RoleFile& second) {
    const bool bothWritten = first.role != FileRole::Settings && second.role != FileRole::Settings;
    if (bothWritten) {
        return first.identity.normalisedPath == second.identity.normalisedPath;
    }
    return sameFile(first.identity, second.identity);
}

}  // namespace

// Returns string literals, so RoleConflict can keep the bare pointers. The default branch serves
// SymbolFile, and a role added without its own case would be called "symbol file" too.
const char* roleName(FileRole role) {
    switch (role) {
        case FileRole::Settings:
            return "settings file";
        case FileRole::ErrorFile:
            return "error file";
        case FileRole::Archive:
            return "archive";
        case FileRole::DependencyFile:
            return "dependency file";
        default:
            return "symbol file";
    }
}

OutputPaths outputPathsFor(std::string_view settingsPath, bool pascal, const std::optional<std::string>& outputFolder) {
    const PathParts parts = splitPath(settingsPath);
    const std::string archive = parts.name + ".ZEM";
    // For the name "title" this gives "title.ZEH" beside "title.ZEM"; the Pascal name gets a
    // prefix and goes through identifierSafe.
    const std::string symbols =
        pascal ? "ZEM_" + identifierSafe(parts.name, parts.coding) + ".pas" : parts.name + ".ZEH";
    if (outputFolder) {
        return OutputPaths{joinFolder(*outputFolder, archive), joinFolder(*outputFolder, symbols)};
    }
    // Nothing is inserted between folder and name, so this relies on the directory part ending in
    // its own separator.
    const std::string folder = parts.drive + parts.directory;
    return OutputPaths{folder + archive, folder + symbols};
}

std::vector<RoleFile> identifyRunFiles(std::string_view settingsPath, std::string_view errorFile,
                                       const OutputPaths& outputs, std::string_view dependencyFile) {
    // The order of insertion decides which role a conflict reports first, and whose typed path it
    // shows.
    std::vector<RoleFile> roles;
    roles.push_back({FileRole::Settings, std::string(settingsPath), identifyRunPath(settingsPath)});
    if (!errorFile.empty()) {
        roles.push_back({FileRole::ErrorFile, std::string(errorFile), identifyRunPath(errorFile)});
    }
    roles.push_back({FileRole::Archive, outputs.archive, identifyRunPath(outputs.archive)});
    roles.push_back({FileRole::SymbolFile, outputs.symbols, identifyRunPath(outputs.symbols)});
    if (!dependencyFile.empty()) {
        roles.push_back({FileRole::DependencyFile, std::string(dependencyFile), identifyRunPath(dependencyFile)});
    }
    return roles;
}

std::optional<RoleConflict> findRoleConflict(const std::vector<RoleFile>& roles) {
    for (std::size_t first = 0; first < roles.size(); ++first) {
        // Starting after `first` visits each pair once: five roles make at most ten comparisons.
        for (std::size_t second = first + 1; second < roles.size(); ++second) {
            if (sameRoleFile(roles[first], roles[second])) {
                return RoleConflict{roles[first].typedPath, roleName(roles[first].role), roleName(roles[second].role)};
            }
        }
    }
    return std::nullopt;
}

Status refuseRunFileAsImage(RunFiles& files, const InputFiles& inputs, std::string_view imagePath) {
    for (const std::string& candidate : inputs.imageCandidates(imagePath)) {
        const FileIdentity identity = identifyRunPath(candidate);
        if (identity.kind == FileKind::Missing) {
            continue;
        }
        const std::optional<FileRole> role = writtenRoleOf(files.roles, identity);
        // The first candidate that exists settles the answer; later ones are not looked at.
        if (!role) {
            return Status::success();
        }
        // The role matters beyond the refusal: for ErrorFile, placeErrorFile abandons the new
        // error file instead of putting it over the image.
        files.inputNamedRole = role;
        return Status::failure(msg::ImageIsRunFile, candidate, roleName(*role));
    }
    return Status::success();
}

Status refuseRunFileAsPalette(RunFiles& files, std::string_view archivePath) {
    const FileIdentity identity = identifyRunPath(archivePath);
    if (identity.kind == FileKind::Missing) {
        return Status::success();
    }
    // Reading the run's own archive works because the new one replaces it only at commit.
    const std::optional<FileRole> role = writtenRoleOf(files.roles, identity, FileRole::Archive);
    if (!role) {
        return Status::success();
    }
    files.inputNamedRole = role;
    return Status::failure(msg::PaletteIsRunFile, archivePath, roleName(*role));
}

std::string typedPathOf(const std::vector<RoleFile>& roles, FileRole role) {
    for (const RoleFile& file : roles) {
        if (file.role == role) {
            return file.typedPath;
        }
    }
    return {};
}

ReplacingFile createRunOutput(std::string_view path, std::string* reason) {
    // Counts bytes: 259 pass, 260 are refused before anything is created.
    if (path.size() > kMaxRunPath) {
        if (reason != nullptr) {
            *reason = errnoText(ENAMETOOLONG);
        }
        return ReplacingFile();
    }
    // The host's error text is fetched right after a failed create, before another call can change
    // it.
    ReplacingFile output = ReplacingFile::create(hostPath(path));
    if (!output && reason != nullptr) {
        *reason = lastHostErrorText();
    }
    return output;
}

// placeErrorFile calls this before it knows whether the write failed, so 0 is an ordinary
// argument.
std::string writeFailureReason(int errorCode) {
    return errorCode == 0 ? std::string() : errnoText(errorCode);
}

}  // namespace zem
