// Which file a path names: the run's self-overwrite checks compare files by it.
//
// An existing file is known by its device and inode (so links, "./" and other
// spellings of one file compare equal); a file that does not exist yet by its
// normalised absolute path. Paths here are host paths, as the operating system
// names them. The host's calls live in posix/ and windows/file_identity.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace zem {

enum class FileKind : std::uint8_t { Missing, Regular, Directory, Other };

struct FileIdentity {
    FileKind kind = FileKind::Missing;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string normalisedPath;  // absolute, "." and ".." and linked folders resolved where they exist
};

// The identity of what `hostPath` names, symbolic links followed.
FileIdentity identifyFile(const std::string& hostPath);

// True when both identities name one file: the same device and inode when both
// exist, the same normalised path when neither does.
bool sameFile(const FileIdentity& a, const FileIdentity& b);

// The path a chain of symbolic links starting at `hostPath` ends at (the path itself
// when it is no link); the end may not exist. Relative link texts are taken from the
// link's own folder.
std::string followLinks(const std::string& hostPath);

}  // namespace zem
