// Shift-JIS shown as UTF-8 on Windows: the system's code page 932, through UTF-16.
#include <windows.h>

#include <climits>

#include "platform/sjis.hpp"

namespace zem {

namespace {

constexpr UINT kShiftJisCodePage = 932;

}  // namespace

std::optional<std::string> shiftJisAsUtf8(std::string_view text) {
    if (text.empty()) {
        // Answered here because MultiByteToWideChar fails on a length of zero, which would turn
        // empty text into nullopt.
        return std::string();
    }
    // One Shift-JIS byte can grow to three in UTF-8 (half-width katakana 0xB1 becomes EF BD B1),
    // so this bound keeps every length below within int.
    if (text.size() > static_cast<std::size_t>(INT_MAX / 3)) {
        return std::nullopt;
    }
    const int length = static_cast<int>(text.size());
    // Measures only; a malformed sequence gives 0, hence nullopt, instead of a substituted
    // character.
    const int wide = MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide <= 0) {
        return std::nullopt;
    }
    std::wstring characters(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, text.data(), length, characters.data(), wide);
    // The explicit length means no ending NUL is counted in `bytes`.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, characters.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, characters.data(), wide, out.data(), bytes, nullptr, nullptr);
    return out;
}

}  // namespace zem
