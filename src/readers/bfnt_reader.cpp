#include "readers/bfnt_reader.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "messages/message_id.hpp"
#include "palette/fixed_colors.hpp"
#include "readers/dither.hpp"

namespace zem {

namespace {

constexpr unsigned kDitherPeriod = 8;

// A character buffer beyond this size is refused as out of memory.
constexpr std::uint64_t kMaxCharacterBytes = std::uint64_t{256} << 20;

// The size of one character as handed on: the header's size times zoom.
struct CharacterLayout {
    std::uint32_t zoom = 1;
    std::uint32_t width = 0;   // output pixels across
    std::uint32_t height = 0;  // output rows
    std::size_t bytes = 0;
};

std::optional<CharacterLayout> layoutFor(const BfntImage& image, std::uint32_t zoom, std::uint64_t maxBytes) {
    CharacterLayout layout;
    layout.zoom = zoom;
    const std::uint64_t width = std::uint64_t{image.width()} * layout.zoom;
    const std::uint64_t height = std::uint64_t{image.height()} * layout.zoom;
    if (width > std::numeric_limits<std::uint32_t>::max() || height > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    // Both factors are below 2^32, so the product fits 64 bits.
    const std::uint64_t bytes = width * height;
    if (bytes > std::min(kMaxCharacterBytes, maxBytes)) {
        return std::nullopt;
    }
    layout.width = static_cast<std::uint32_t>(width);
    layout.height = static_cast<std::uint32_t>(height);
    layout.bytes = static_cast<std::size_t>(bytes);
    return layout;
}

// Everything one decoding works with.
struct FontDecoding {
    const ImageParams& params;
    BfntImage& image;
    MessageSink& messages;
    CharacterLayout layout;
    DecodedImage character;  // rows top row first
    bool haveCharacterBuffer = false;
    std::vector<std::uint8_t> row;  // one row of pixel values as read
};

// The value of one pixel: the index itself, or in halftone mode the dithered color
// at its output position (the marker for the transparent index).
std::uint8_t outputValue(const FontDecoding& font, std::uint8_t value, std::uint32_t outX, std::uint32_t outY) {
    if (!font.params.halftone) {
        return value;
    }
    if (value == font.image.transparentIndex) {
        return kHalftoneTransparentIndex;
    }
    const std::uint8_t* entry = font.image.palette.data() + std::size_t{value} * kPaletteEntryBytes;
    return ditherToHalftone(entry[2], entry[1], entry[0], outX % kDitherPeriod, outY % kDitherPeriod);
}

// Writes source row y (already in font.row) into the character, zoom times across
// and down; in halftone mode every copy is dithered at its own output position.
void placeRow(FontDecoding& font, std::uint32_t y) {
    const CharacterLayout& layout = font.layout;
    const std::uint32_t sourceWidth = font.image.width();
    for (std::uint32_t copy = 0; copy < layout.zoom; ++copy) {
        const std::uint32_t outY = y * layout.zoom + copy;
        std::uint8_t* out = font.character.block.data() + std::size_t{outY} * layout.width;
        for (std::uint32_t x = 0; x < sourceWidth; ++x) {
            for (std::uint32_t repeat = 0; repeat < layout.zoom; ++repeat) {
                const std::uint32_t outX = x * layout.zoom + repeat;
                out[outX] = outputValue(font, font.row[x], outX, outY);
            }
        }
    }
}

Status readCharacter(FontDecoding& font) {
    const std::uint16_t width = font.image.width();
    for (std::uint32_t y = 0; y < font.image.height(); ++y) {
        if (bfntReadRow(font.image, font.messages, font.row.data(), 0, width) < 1) {
            return Status::failure(msg::UnexpectedEnd);
        }
        if (font.haveCharacterBuffer) {
            placeRow(font, y);
        }
    }
    // Without a buffer the file was too short for a whole character; should it have
    // grown meanwhile, the character still has nowhere to go.
    return font.haveCharacterBuffer ? Status::success() : Status::failure(msg::OutOfMemory);
}

// The parts of the character image that stay the same from character to character.
void describeCharacter(FontDecoding& font) {
    DecodedImage& character = font.character;
    if (!font.image.palette.empty()) {
        std::memcpy(character.colors.data(), font.image.palette.data(), font.image.palette.size());
    }
    character.colorCount = static_cast<std::uint32_t>(font.image.colorCount);
    character.width = font.layout.width;
    character.height = font.layout.height;
    character.bitsPerPixel = kIndexedDepth;
    character.rowBytes = font.layout.width;
    character.topDown = true;
    character.key.byColor = false;
    character.key.index = font.params.halftone ? kHalftoneTransparentIndex : font.image.transparentIndex;
}

// The characters the rest of the file holds whole (all of them when its size is
// unknown): no more are read before a read fails.
std::uint64_t charactersHeld(const BfntImage& image, std::optional<std::uint64_t> remaining) {
    const std::uint64_t left = bfntCharactersLeft(image);
    const std::uint64_t each = bfntCharacterBytes(image);
    return remaining && each > 0 ? std::min(left, *remaining / each) : left;
}

// Allocates the buffers, once the sink has admitted the characters the file holds.
// The character buffer is left out when the rest of the file cannot hold even one
// character: reading then stops at the file's end anyway, and a header claiming a
// huge size must not make the reader claim the memory first.
Status allocateBuffers(FontDecoding& font, std::uint64_t memoryBudget, std::optional<std::uint64_t> remaining,
                       ImageSink& sink) {
    const std::optional<CharacterLayout> layout = layoutFor(font.image, zoomFactor(font.params.zoom), memoryBudget);
    const bool fileHoldsCharacter = !remaining || *remaining >= bfntCharacterBytes(font.image);
    if (!layout && fileHoldsCharacter) {
        return Status::failure(msg::OutOfMemory);
    }
    if (layout && fileHoldsCharacter) {
        const PlannedImages planned{PatternLayout::characters, layout->width, layout->height,
                                    charactersHeld(font.image, remaining)};
        if (Status admitted = sink.admit(planned); !admitted) {
            return admitted;
        }
    }
    try {
        font.row.assign(font.image.width(), 0);
        if (layout && fileHoldsCharacter) {
            font.layout = *layout;
            font.character.block = ByteBlock(layout->bytes);
            font.haveCharacterBuffer = true;
        }
    } catch (const std::bad_alloc&) {
        return Status::failure(msg::OutOfMemory);
    }
    describeCharacter(font);
    return Status::success();
}

Status decodeCharacters(FontDecoding& font, std::uint64_t memoryBudget, std::optional<std::uint64_t> remaining,
                        ImageSink& sink) {
    if (Status allocated = allocateBuffers(font, memoryBudget, remaining, sink); !allocated) {
        return allocated;
    }
    for (std::int32_t sequence = 0; !bfntAtEnd(font.image); ++sequence) {
        if (Status read = readCharacter(font); !read) {
            return read;
        }
        if (Status handed = sink.image(font.character, sequence); !handed) {
            return handed;
        }
    }
    return Status::success();
}

}  // namespace

Status checkBfntParams(const ImageParams& params) {
    return params.bitsPerPixel == kIndexedDepth ? Status::success() : Status::failure(msg::BfntOnly8Bit);
}

Status decodeBfnt(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& messages, ImageSink& sink) {
    // The file's size is taken before its head is read, so that the rows are then
    // read strictly in order.
    const std::optional<std::uint64_t> fileBytes = file.remainingBytes();
    BfntHandle image = bfntOpen(file.get(), "r");
    if (!image) {
        file.close();
        return Status::failure(msg::BfntInvalid);
    }
    file.release();  // the image owns the stream now
    std::optional<std::uint64_t> remaining;
    if (fileBytes) {
        const std::uint64_t head = bfntHeadBytes(*image);
        remaining = *fileBytes > head ? *fileBytes - head : 0;
    }
    // A file without palette has colors only in the 2-color default; others can be
    // stored only with their raw indices.
    if (image->palette.empty() && (params.halftone || !params.rawIndex)) {
        return Status::failure(msg::BfntInvalid);
    }
    if (Status begun = sink.begin({PatternLayout::characters, image->width(), image->height()}); !begun) {
        return begun;
    }
    // Characters of no rows take no bytes of the file; none is handed on.
    if (bfntAtEnd(*image) || image->height() == 0) {
        return Status::success();
    }
    FontDecoding font{params, *image, messages, {}, {}, false, {}};
    return decodeCharacters(font, memory.memoryBudget, remaining, sink);
}

}  // namespace zem
