/*
 * Sorts what a host says about its user into one of the three UserLocale values, keeping no state.
 * localeFromVariables picks one locale name and leaves the reading to localeFromName, which cuts
 * out language and codeset; localeFromCodePage works on numbers alone.
 */
#include "platform/user_locale.hpp"

#include <string>

#include "platform/sjis.hpp"

namespace zem {

namespace {

constexpr std::uint32_t kShiftJisCodePage = 932;
constexpr std::uint32_t kUtf8CodePage = 65001;
constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint16_t kJapaneseLanguage = 0x11;

bool isAsciiAlphanumeric(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// The codeset's letters and digits, lower-cased: "Shift_JIS" as "shiftjis".
std::string codesetKey(std::string_view codeset) {
    std::string key;
    for (const char ch : codeset) {
        if (isAsciiAlphanumeric(ch)) {
            key.push_back(lowerAsciiChar(ch));
        }
    }
    return key;
}

bool isShiftJisCodeset(std::string_view codeset) {
    const std::string key = codesetKey(codeset);
    return key == "sjis" || key == "shiftjis" || key == "cp932";
}

bool isJapaneseLanguage(std::string_view language) {
    return language.size() == 2 && lowerAsciiChar(language[0]) == 'j' && lowerAsciiChar(language[1]) == 'a';
}

}  // namespace

UserLocale localeFromName(std::string_view name) {
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    if (!isJapaneseLanguage(language)) {
        return UserLocale::Other;
    }
    const std::size_t dot = name.find('.');
    // In "ja_JP.SJIS@x" the dot is at 5 and the "@" at 10, giving 4 characters from 6. Without an
    // "@" the length comes out huge and substr stops at the end.
    const std::string_view codeset =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1, name.find('@', dot) - dot - 1);
    return isShiftJisCodeset(codeset) ? UserLocale::JapaneseShiftJis : UserLocale::JapaneseUtf8;
}

UserLocale localeFromVariables(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        // The first non-empty value decides even when it is not Japanese: "C" before "ja_JP.UTF-8"
        // gives Other.
        if (value != nullptr && value[0] != '\0') {
            return localeFromName(value);
        }
    }
    return UserLocale::Other;
}

UserLocale localeFromCodePage(std::uint32_t codePage, std::uint16_t uiLanguage) {
    if (codePage == kShiftJisCodePage) {
        return UserLocale::JapaneseShiftJis;
    }
    // The mask drops the sublanguage bits above the low ten: 0x0411 & 0x3FF is 0x11.
    if (codePage == kUtf8CodePage && (uiLanguage & kPrimaryLanguageMask) == kJapaneseLanguage) {
        return UserLocale::JapaneseUtf8;
    }
    return UserLocale::Other;
}

}  // namespace zem
