// Windows form of the host files: the path goes to the wide-character file functions
// as written ("\", "/" and drive letters are the system's own), its bytes read as
// Shift-JIS (code page 932) whatever the current ANSI code page is.
#include "platform/host_files.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <climits>
#include <string>

#include "platform/path.hpp"

namespace zem {

namespace {

constexpr UINT kShiftJisCodePage = 932;

// The path in UTF-16; empty when it is empty or not valid Shift-JIS.
std::wstring widePath(std::string_view path) {
    if (path.empty() || path.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int length = static_cast<int>(path.size());
    const int needed = MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, path.data(), length, wide.data(), needed);
    // A name stops at its first NUL, as it would through the narrow functions.
    wide.resize(wide.find(L'\0') == std::wstring::npos ? wide.size() : wide.find(L'\0'));
    return wide;
}

}  // namespace

std::string hostPath(std::string_view path) {
    return std::string(path);
}

std::FILE* openHostFile(std::string_view path, FileAccess access) {
    const std::wstring wide = widePath(path);
    if (wide.empty()) {
        return nullptr;
    }
    return _wfopen(wide.c_str(), access == FileAccess::Read ? L"rb" : L"wb");
}

bool removeHostFile(std::string_view path) {
    const std::wstring wide = widePath(path);
    return !wide.empty() && DeleteFileW(wide.c_str()) != 0;
}

void useBinaryStandardStreams() {
    (void)_setmode(_fileno(stdin), _O_BINARY);
    (void)_setmode(_fileno(stdout), _O_BINARY);
    (void)_setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace zem
