/*
 * Recognizes an image format by the magic bytes at the start of a file, and words the failure for
 * content that contradicts the path. The File overload only reads and rewinds; the span overload
 * makes the decision.
 */
#include "readers/content_format.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "messages/message_catalogue.hpp"
#include "platform/file.hpp"
#include "platform/little_endian.hpp"
#include "readers/png_decoder_parts.hpp"

namespace zem {

namespace {

bool startsWith(std::span<const std::uint8_t> start, std::span<const std::uint8_t> magic) {
    return start.size() >= magic.size() && std::equal(magic.begin(), magic.end(), start.begin());
}

}  // namespace

ContentFormat contentFormatOf(std::span<const std::uint8_t> start) {
    if (startsWith(start, kPngSignature)) {
        return ContentFormat::Png;
    }
    if (startsWith(start, kBfntMagic)) {
        return ContentFormat::Bfnt;
    }
    if (startsWith(start, kBmpMagic)) {
        return ContentFormat::Bmp;
    }
    // The word ends at byte 6, so the size test must come first to keep the load inside the span.
    if (start.size() >= kAsepriteMagicOffset + 2 && loadLe16(start.data() + kAsepriteMagicOffset) == kAsepriteMagic) {
        return ContentFormat::Aseprite;
    }
    return ContentFormat::Unknown;
}

ContentFormat contentFormatOf(File& file) {
    std::array<std::uint8_t, kPngSignature.size()> start{};
    std::FILE* stream = file.get();
    // A short read is no failure: a 3-byte file gives 3, and only those bytes are compared below.
    const std::size_t got = std::fread(start.data(), 1, start.size(), stream);
    const bool rewound = std::fseek(stream, 0, SEEK_SET) == 0;
    // A successful fseek clears the end-of-file flag but not the error flag, so both are reset for
    // whoever reads the stream next.
    std::clearerr(stream);
    if (!rewound) {
        return ContentFormat::Unknown;
    }
    return contentFormatOf(std::span<const std::uint8_t>(start.data(), got));
}

Status contentMismatch(ContentFormat found, std::string_view path) {
    switch (found) {
        case ContentFormat::Bmp:
            return Status::failure(msg::ContentIsBmp, path);
        case ContentFormat::Png:
            return Status::failure(msg::ContentIsPng, path);
        case ContentFormat::Bfnt:
            return Status::failure(msg::ContentIsBfnt, path);
        case ContentFormat::Aseprite:
            return Status::failure(msg::ContentIsAseprite, path);
        case ContentFormat::Unknown:
            // Leaves the switch for the general failure below, which names no format.
            break;
    }
    return Status::failure(msg::ContentIsNoImage, path);
}

}  // namespace zem
