#include "platform/windows/wide_path.hpp"

#include <windows.h>

#include <climits>

namespace zem {

namespace {

constexpr UINT kShiftJisCodePage = 932;

// Characters of `path` in UTF-16 (0 when invalid), with `out` receiving them when given.
int convert(std::string_view path, wchar_t* out, int capacity) {
    if (path.empty() || path.size() > static_cast<std::size_t>(INT_MAX)) {
        return 0;
    }
    return MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), out,
                               capacity);
}

}  // namespace

std::wstring widePath(std::string_view path) {
    const int needed = convert(path, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    convert(path, wide.data(), needed);
    // A name stops at its first NUL, as it would through the narrow functions.
    const std::size_t end = wide.find(L'\0');
    if (end != std::wstring::npos) {
        wide.resize(end);
    }
    return wide;
}

bool widePathInto(std::string_view path, wchar_t* out, int capacity) {
    if (capacity <= 1) {
        return false;
    }
    const int written = convert(path, out, capacity - 1);
    if (written <= 0) {
        return false;
    }
    out[written] = L'\0';
    return true;
}

}  // namespace zem
