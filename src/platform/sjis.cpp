/*
 * Steps through text one character at a time in a given coding, so that ASCII tests touch only
 * characters of one byte: the second byte of a Shift-JIS character can equal an ASCII one. Edits
 * work on a copy and replace byte for byte, so offsets stay the same. The UTF-8 check is strict
 * and lets a caller choose the coding that the other functions take.
 */
#include "platform/sjis.hpp"

namespace zem {

namespace {

// The bytes a valid sequence of `length` bytes may take after its first byte `lead`:
// the second byte's range excludes overlong forms, surrogates and values above
// U+10FFFF; every later one is 0x80..0xBF.
bool isValidUtf8Sequence(std::string_view text, std::size_t pos, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // For example, E0 80 80 would be an overlong zero, ED A0 80 the surrogate U+D800 and F4 90 80
    // 80 the value U+110000.
    if (lead == 0xE0) {
        low = 0xA0;
    } else if (lead == 0xED) {
        high = 0x9F;
    } else if (lead == 0xF0) {
        low = 0x90;
    } else if (lead == 0xF4) {
        high = 0x8F;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (byte < low || byte > high) {
            return false;
        }
        low = 0x80;
        high = 0xBF;
    }
    return true;
}

}  // namespace

bool isMultiByteUtf8(std::string_view text) {
    bool multiByte = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t length = utf8SequenceLength(byte);
        // The bounds test must precede isValidUtf8Sequence, which reads all `length` bytes
        // unchecked. One bad sequence rules out the whole text.
        if (length == 1 || pos + length > text.size() || !isValidUtf8Sequence(text, pos, length)) {
            return false;
        }
        multiByte = true;
        pos += length;
    }
    // False for empty and pure ASCII text too.
    return multiByte;
}

std::string upperAscii(std::string_view text, TextCoding coding) {
    std::string out(text);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t len = charLength(out, pos, coding);
        if (len == 1) {
            out[pos] = upperAsciiChar(out[pos]);
        }
        pos += len;
    }
    return out;
}

namespace {
bool isIdentifierByte(unsigned char byte) {
    // Bytes from 0x80 up are kept, such as the one-byte half-width katakana of Shift-JIS; "a-b.c"
    // becomes "a_b_c".
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte >= 0x80;
}
}  // namespace

std::string identifierSafe(std::string_view text, TextCoding coding) {
    std::string out(text);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t len = charLength(out, pos, coding);
        if (len == 1 && !isIdentifierByte(static_cast<unsigned char>(out[pos]))) {
            out[pos] = '_';
        }
        pos += len;
    }
    return out;
}

std::size_t findLastSeparator(std::string_view text, std::string_view separators, TextCoding coding) {
    std::size_t found = std::string_view::npos;
    for (std::size_t pos = 0; pos < text.size();) {
        // The scan runs forward because a byte seen from the end may be half a character. In "a\"
        // followed by 83 5C, the result is 1, not 3.
        const std::size_t len = charLength(text, pos, coding);
        if (len == 1 && separators.find(text[pos]) != std::string_view::npos) {
            found = pos;
        }
        pos += len;
    }
    return found;
}

std::size_t findFirstChar(std::string_view text, char ch, TextCoding coding) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = charLength(text, pos, coding);
        if (len == 1 && text[pos] == ch) {
            return pos;
        }
        pos += len;
    }
    return std::string_view::npos;
}

}  // namespace zem
