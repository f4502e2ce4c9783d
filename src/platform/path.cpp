/*
 * Cuts a path from the front, drive, then directory, leaving the file name to be split at its last
 * dot. The coding is settled on the whole path before anything is removed.
 */
#include "platform/path.hpp"

#include "platform/sjis.hpp"

namespace zem {

namespace {
bool isAsciiLetter(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
}  // namespace

PathParts splitPath(std::string_view path) {
    PathParts parts;
    parts.coding = hostTextCoding(path);
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    const std::size_t lastSeparator = findLastSeparator(path, "\\/", parts.coding);
    if (lastSeparator != std::string_view::npos) {
        parts.directory = std::string(path.substr(0, lastSeparator + 1));
        path.remove_prefix(lastSeparator + 1);
    }
    // Folder dots are already gone: "a.b\c" has no extension, while ".txt" is all extension with
    // an empty name.
    const std::size_t lastDot = findLastSeparator(path, ".", parts.coding);
    if (lastDot != std::string_view::npos) {
        parts.name = std::string(path.substr(0, lastDot));
        parts.extension = std::string(path.substr(lastDot));
    } else {
        parts.name = std::string(path);
    }
    return parts;
}

bool endsWithSeparator(std::string_view path) {
    // Without the empty check, size() - 1 would wrap to npos, the value that means no separator
    // was found.
    return !path.empty() && findLastSeparator(path, "\\/", hostTextCoding(path)) == path.size() - 1;
}

}  // namespace zem
