// Windows path conventions on any host.
//
// zem's command line and settings files use Windows paths ("work\Chara.txt",
// "C:font.fnt"). splitPath breaks one into drive, directory, name and extension the
// way the Win32 runtime does; hostPath turns one into a path this host can open. Each
// reads the whole path in the coding hostTextCoding gives it.
#pragma once

#include <string>
#include <string_view>

#include "platform/sjis.hpp"

namespace zem {

struct PathParts {
    std::string drive;                         // "C:" or empty
    std::string directory;                     // up to and including the last "\" or "/", or empty
    std::string name;                          // file name up to its last "."
    std::string extension;                     // from the last "." of the file name on, or empty
    TextCoding coding = TextCoding::ShiftJis;  // how the whole path is read (hostTextCoding)
};

PathParts splitPath(std::string_view path);

// The file `name` in `folder`, with a separator between them unless the folder ends
// with one. A drive alone ("c:") names that drive's current folder on Windows, so the
// name follows it directly there; on POSIX hosts it is a folder named "c:" like any
// other. Defined with the host's file forms.
std::string joinFolder(std::string_view folder, std::string_view name);

// True when the path's last character is a "\" or "/" separator (not the trail byte
// of a double-byte character), the path read as hostTextCoding decides.
bool endsWithSeparator(std::string_view path);

// The path as this host's file functions take it: on POSIX hosts every "\" separator
// written as "/" (multi-byte characters kept whole, the path read as hostTextCoding
// decides); on Windows the path as written.
// Defined with the host's file forms (posix/host_files.cpp, windows/host_files.cpp).
std::string hostPath(std::string_view path);

}  // namespace zem
