/*
 * Turns bytes from files into text that can stand in an HTML page. For a name, escapeHtml first
 * lets asCharacters settle the encoding of the whole name, then walks the resulting bytes and
 * copies, replaces or escapes them one by one. base64 is independent of that path and encodes
 * binary data in groups of three bytes. Nothing is shared between calls.
 */
#include "html_text.hpp"

#include <algorithm>
#include <cassert>
#include <optional>

#include "platform/sjis.hpp"

namespace zemdump {

namespace {

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;
constexpr std::uint8_t kFirstMultiByte = 0x80;  // UTF-8: a byte of a character beyond ASCII
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The character reference of a character HTML gives a meaning, or nothing.
std::string_view reference(char ch) {
    switch (ch) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return {};
    }
}

void appendByteEscape(std::string& out, std::uint8_t byte) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

// The name in UTF-8 when it holds characters beyond ASCII, as UTF-8 or as Shift-JIS;
// nothing for an ASCII name or one that is neither.
std::optional<std::string> asCharacters(std::string_view name) {
    // The cast matters: where plain char is signed, a byte such as 0x83 is negative and would
    // never compare as 0x80 or above.
    const bool ascii = std::none_of(name.begin(), name.end(),
                                    [](char ch) { return static_cast<std::uint8_t>(ch) >= kFirstMultiByte; });
    if (ascii) {
        return std::nullopt;
    }
    if (zem::isMultiByteUtf8(name)) {
        return std::string(name);
    }
    std::optional<std::string> converted = zem::shiftJisAsUtf8(name);
    if (converted && zem::isMultiByteUtf8(*converted)) {
        return converted;
    }
    return std::nullopt;
}

}  // namespace

std::string escapeHtml(std::string_view name) {
    const std::optional<std::string> characters = asCharacters(name);
    // The view may point into `characters`, which therefore has to live until the loop is done.
    const std::string_view text = characters ? std::string_view(*characters) : name;
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<std::uint8_t>(ch);
        if (const std::string_view ref = reference(ch); !ref.empty()) {
            // In a name known to be characters, the bytes from 0x80 up are copied singly and still
            // form whole UTF-8 sequences. In other names they become \xNN, as 0x7F and control
            // bytes do in both cases.
            out += ref;
        } else if ((byte >= kFirstPrintable && byte <= kLastPrintable) || (characters && byte >= kFirstMultiByte)) {
            out += ch;
        } else {
            appendByteEscape(out, byte);
        }
    }
    return out;
}

std::string base64(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // One byte 0x4D gives the group 0x4D0000, whose first two digits are 19 and 16. With `taken`
    // 1, digits 0 and 1 are written and the other two become padding: "TQ==". Empty input gives an
    // empty string.
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t taken = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = std::uint32_t{bytes[at]} << 16;
        if (taken > 1) {
            group |= std::uint32_t{bytes[at + 1]} << 8;
        }
        if (taken > 2) {
            group |= bytes[at + 2];
        }
        for (std::size_t digit = 0; digit < 4; ++digit) {
            const unsigned shift = 18 - 6 * static_cast<unsigned>(digit);
            out += digit <= taken ? kBase64Digits[(group >> shift) & 0x3F] : '=';
        }
    }
    assert(out.size() % 4 == 0);
    return out;
}

}  // namespace zemdump
