// Windows only: a path of Shift-JIS bytes (as typed by the user, in settings files and
// on the command line) as the UTF-16 name the wide-character file functions take.
// Always code page 932, never the current ANSI code page, so the same bytes name the
// same file on every Windows.
#pragma once

#include <string>
#include <string_view>

namespace zem {

// The path in UTF-16, up to its first NUL; empty when it is empty or not valid
// Shift-JIS.
std::wstring widePath(std::string_view path);

// The same into `out` (room for `capacity` characters, the ending NUL among them),
// without allocating; false when it does not fit or is not valid Shift-JIS.
bool widePathInto(std::string_view path, wchar_t* out, int capacity);

}  // namespace zem
