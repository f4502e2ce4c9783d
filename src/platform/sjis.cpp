#include "platform/sjis.hpp"

namespace zem {

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t len = sjisCharLength(out, pos);
        if (len == 1) {
            out[pos] = upperAsciiChar(out[pos]);
        }
        pos += len;
    }
    return out;
}

namespace {
bool isIdentifierByte(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte >= 0x80;
}
}  // namespace

std::string identifierSafe(std::string_view text) {
    std::string out(text);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t len = sjisCharLength(out, pos);
        if (len == 1 && !isIdentifierByte(static_cast<unsigned char>(out[pos]))) {
            out[pos] = '_';
        }
        pos += len;
    }
    return out;
}

std::size_t findLastSeparator(std::string_view text, std::string_view separators) {
    std::size_t found = std::string_view::npos;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = sjisCharLength(text, pos);
        if (len == 1 && separators.find(text[pos]) != std::string_view::npos) {
            found = pos;
        }
        pos += len;
    }
    return found;
}

std::size_t findFirstChar(std::string_view text, char ch) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = sjisCharLength(text, pos);
        if (len == 1 && text[pos] == ch) {
            return pos;
        }
        pos += len;
    }
    return std::string_view::npos;
}

}  // namespace zem
