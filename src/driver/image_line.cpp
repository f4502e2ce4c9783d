/*
 * Picks the name and the format out of an image path by text alone, without touching the file.
 */
#include "driver/image_line.hpp"

#include "palette/fixed_colors.hpp"
#include "platform/sjis.hpp"

namespace zem {

bool hasExtension(std::string_view path, std::string_view extension) {
    if (path.size() < extension.size()) {
        return false;
    }
    // The size check above keeps this subtraction from wrapping below zero.
    const std::string_view tail = path.substr(path.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (lowerAsciiChar(tail[i]) != lowerAsciiChar(extension[i])) {
            return false;
        }
    }
    return true;
}

std::string imageDisplayName(std::string_view path) {
    const TextCoding coding = hostTextCoding(path);
    const std::size_t separator = findLastSeparator(path, "\\:", coding);
    if (separator != std::string_view::npos) {
        path.remove_prefix(separator + 1);
    }
    // Searched only after the folders are gone, so v1.2\hero gives hero, and a\b.c.bmp gives b.c.
    const std::size_t dot = findLastSeparator(path, ".", coding);
    if (dot != std::string_view::npos) {
        path = path.substr(0, dot);
    }
    return std::string(path);
}

}  // namespace zem
