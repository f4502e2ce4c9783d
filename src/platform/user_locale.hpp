// The language and encoding the user's environment asks text to be in, as far as
// zem's messages care.
//
// Each host has one form of `userLocale` (posix/user_locale.cpp: the locale variables;
// windows/user_locale.cpp: the code pages and the user interface language). The rules
// both apply are here, host-neutral, so either can be checked on any host.
#pragma once

#include <cstdint>
#include <string_view>

namespace zem {

enum class UserLocale : std::uint8_t {
    JapaneseShiftJis,  // Japanese, in Shift-JIS (code page 932)
    JapaneseUtf8,      // Japanese in any other encoding (UTF-8 above all)
    Other,             // anything else, no locale at all included
};

// What this host's user asks for.
UserLocale userLocale();

// POSIX: the first of LC_ALL, LC_MESSAGES and LANG that is set (not null) and not empty,
// read as a locale name ("language_TERRITORY.codeset@modifier"); no locale need be
// installed. Language "ja" with the codeset SJIS, Shift_JIS, ShiftJIS or CP932 (any
// case, any punctuation) is JapaneseShiftJis, "ja" with any other codeset or none
// JapaneseUtf8, every other name (C, POSIX, C.UTF-8, ...) and none at all Other.
UserLocale localeFromVariables(const char* lcAll, const char* lcMessages, const char* lang);

// The same rule on one locale name.
UserLocale localeFromName(std::string_view name);

// Windows: code page 932 is JapaneseShiftJis; a Japanese user interface language (its
// primary language 0x11) with code page 65001 (UTF-8) JapaneseUtf8; anything else
// Other. `codePage` is the console's output code page, or the ANSI code page when
// there is no console.
UserLocale localeFromCodePage(std::uint32_t codePage, std::uint16_t uiLanguage);

}  // namespace zem
