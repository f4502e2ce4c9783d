// Byte-level text rules for the names zem reads: settings lines and paths.
//
// Settings files come from Japanese Windows machines, so a name or path may hold
// Shift-JIS (code page 932) double-byte characters. Their trail byte can look like
// "a".."z" or "\", so every byte-wise rule in zem (upper-casing, splitting at
// separators) walks strings one character at a time through these helpers. On POSIX
// hosts a line or path may instead be UTF-8, as the host writes names: it is read so
// when it is valid UTF-8 holding a multi-byte character, decided once for the whole
// line or path (hostTextCoding) and handed to every rule that walks a part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zem {

// How the bytes of one settings line or path are read.
enum class TextCoding : std::uint8_t {
    ShiftJis,  // code page 932: a lead byte and the byte after it are one character
    Utf8,      // every byte from 0x80 up belongs to a multi-byte character
};

// True for the first byte of a double-byte Shift-JIS character.
constexpr bool isSjisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Length in bytes of the UTF-8 sequence its first byte announces (1 for a byte that
// starts none).
constexpr std::size_t utf8SequenceLength(unsigned char byte) {
    if (byte >= 0xF0 && byte <= 0xF4) {
        return 4;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return 3;
    }
    return byte >= 0xC2 && byte <= 0xDF ? 2 : 1;
}

// Length in bytes of the character starting at text[pos] in `coding`, never past the
// end of the text (a lead byte at the very end counts as a single byte).
constexpr std::size_t charLength(std::string_view text, std::size_t pos, TextCoding coding) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    const std::size_t wanted = coding == TextCoding::Utf8 ? utf8SequenceLength(byte) : (isSjisLeadByte(byte) ? 2 : 1);
    return pos + wanted <= text.size() ? wanted : 1;
}

// True when `text` is valid UTF-8 (shortest forms, no surrogates, nothing above
// U+10FFFF) and holds at least one multi-byte character.
bool isMultiByteUtf8(std::string_view text);

// `text` read as Shift-JIS (code page 932), in UTF-8; nothing when it is not valid
// Shift-JIS or the host cannot convert it. For showing names as characters (zemdump's
// page), never for deciding what a name is. A host form (posix/ and
// windows/text_coding.cpp): the C library's iconv, the system's code page 932.
std::optional<std::string> shiftJisAsUtf8(std::string_view text);

// How this host reads `text`, a whole settings line or path: on POSIX hosts UTF-8 when
// isMultiByteUtf8(text), otherwise Shift-JIS; on Windows always Shift-JIS (code page
// 932). Defined with the host's file forms (posix/ and windows/host_files.cpp).
TextCoding hostTextCoding(std::string_view text);

// "a".."z" as "A".."Z"; every other byte as it is. For single-byte characters only.
constexpr char upperAsciiChar(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// "A".."Z" as "a".."z"; every other byte as it is. For single-byte characters only.
constexpr char lowerAsciiChar(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Upper-cases the single-byte characters "a".."z"; every other byte, and every byte of
// every multi-byte character, stay as they are.
std::string upperAscii(std::string_view text, TextCoding coding);

// Makes a name usable as a C or Pascal identifier: every single-byte character below
// 0x80 other than "A".."Z", "a".."z", "0".."9" and "_" becomes "_"; letters keep their
// case (constant names are upper-cased before). Bytes from 0x80 up (half-width katakana)
// and every byte of every multi-byte character stay as they are.
std::string identifierSafe(std::string_view text, TextCoding coding);

// Position of the last single-byte character that is one of `separators`, or npos.
std::size_t findLastSeparator(std::string_view text, std::string_view separators, TextCoding coding);

// Position of the first single-byte character equal to `ch`, or npos.
std::size_t findFirstChar(std::string_view text, char ch, TextCoding coding);

}  // namespace zem
