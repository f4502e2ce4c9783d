// Byte-level text rules for Shift-JIS (code page 932) strings.
//
// Settings files come from Japanese Windows machines, so a name or path may hold
// double-byte characters. Their trail byte can look like "a".."z" or "\", so every
// byte-wise rule in zem (upper-casing, splitting at separators) walks strings one
// character at a time through these helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zem {

// True for the first byte of a double-byte Shift-JIS character.
constexpr bool isSjisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Length in bytes of the character starting at text[pos] (1 or 2; a lead byte at the
// very end of the text counts as a single byte).
constexpr std::size_t sjisCharLength(std::string_view text, std::size_t pos) {
    return (isSjisLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// "a".."z" as "A".."Z"; every other byte as it is. For single-byte characters only.
constexpr char upperAsciiChar(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// "A".."Z" as "a".."z"; every other byte as it is. For single-byte characters only.
constexpr char lowerAsciiChar(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Upper-cases the single-byte characters "a".."z"; every other byte, and both bytes of
// every double-byte character, stay as they are.
std::string upperAscii(std::string_view text);

// Makes a name usable as a C or Pascal identifier: every single-byte character below
// 0x80 other than "A".."Z", "a".."z", "0".."9" and "_" becomes "_"; letters keep their
// case (constant names are upper-cased before). Bytes from 0x80 up (half-width katakana)
// and both bytes of every double-byte character stay as they are.
std::string identifierSafe(std::string_view text);

// Position of the last single-byte character that is one of `separators`, or npos.
std::size_t findLastSeparator(std::string_view text, std::string_view separators);

// Position of the first single-byte character equal to `ch`, or npos.
std::size_t findFirstChar(std::string_view text, char ch);

}  // namespace zem
