#include "readers/aseprite_reader.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "platform/byte_block.hpp"
#include "platform/checked_math.hpp"
#include "readers/aseprite_compose.hpp"
#include "readers/image_fill.hpp"
#include "readers/row_decoder.hpp"

namespace zem {

namespace {

using aseprite::Depth;
using aseprite::Failure;

constexpr std::uint8_t kOpaqueAlpha = 128;  // alpha below this is transparent
constexpr std::uint32_t kTrueColorBits = 24;

Status statusOf(Failure failure) {
    return failure == Failure::none ? Status::success() : Status::failure(asepriteFailureMessage(failure));
}

// The whole file, measured against the memory budget before it is read.
Status readWholeFile(File& file, std::uint64_t memoryBudget, ByteBlock& bytes) {
    const std::optional<std::uint64_t> size = file.remainingBytes();
    if (!size || *size > memoryBudget) {
        return Status::failure(msg::OutOfMemory);
    }
    try {
        bytes = ByteBlock(static_cast<std::size_t>(*size));
    } catch (const std::bad_alloc&) {
        return Status::failure(msg::OutOfMemory);
    }
    if (!readExact(file.get(), {bytes.data(), bytes.size()})) {
        return Status::failure(msg::UnexpectedEnd);
    }
    return Status::success();
}

// The sprite behind the RowDecoder seam: rows go out top row first, each frame drawn
// when its first row is asked for.
class AsepriteRowDecoder final : public RowDecoder {
public:
    AsepriteRowDecoder(File& file, const TransparentKey& key, const ReaderMemory& memory, SheetFrames& frames)
        : file_(file), key_(key), memory_(memory), frames_(frames) {}

    Status readHeader(bool converting, SourceHeader& source) override {
        if (Status read = readWholeFile(file_, memory_.memoryBudget, bytes_); !read) {
            return read;
        }
        if (Status parsed = statusOf(aseprite::parseSprite({bytes_.data(), bytes_.size()}, sprite_)); !parsed) {
            return parsed;
        }
        const bool indexed = sprite_.depth == Depth::indexed;
        if (!indexed && !converting) {
            return Status::failure(msg::TrueColorNotConverted);
        }
        source.width = sprite_.width;
        source.height = std::uint32_t{sprite_.frameCount} * sprite_.height;  // checked with the header
        source.bitsPerPixel = indexed ? 8 : kTrueColorBits;
        source.topDown = true;
        source.colorCount = indexed ? colorCount() : 0;
        source.transparentIndex = indexed ? std::int32_t{sprite_.transparentIndex} : kNoTransparentIndex;
        stride_ = *paddedRowBytes(source.width, source.bitsPerPixel);  // at most 65535 pixels of 24 bits
        if (Status held = measureHeld(source.height); !held) {
            return held;
        }
        if (indexed) {
            foldTransparentEntries();
        }
        describeFrames();
        return Status::success();
    }

    bool holdsImage() override { return true; }

    Status readColorTable(std::span<std::uint8_t> into) override {
        std::fill(into.begin(), into.end(), std::uint8_t{0});
        for (std::size_t i = 0; i < into.size() / kPaletteEntryBytes && i < sprite_.paletteSize; ++i) {
            const aseprite::Rgba& c = sprite_.palette[i];
            std::uint8_t* entry = into.data() + i * kPaletteEntryBytes;
            entry[0] = c.b;
            entry[1] = c.g;
            entry[2] = c.r;
        }
        return Status::success();
    }

    Status startRows() override {
        try {
            canvas_ = ByteBlock(static_cast<std::size_t>(canvasBytes()));
        } catch (const std::bad_alloc&) {
            return Status::failure(msg::OutOfMemory);
        }
        // The cels and tiles get what the file, the sheet and the canvas leave.
        composer_.emplace(sprite_, memory_.memoryBudget - held_);
        return Status::success();
    }

    bool droppedTransparency() const override { return droppedTransparency_; }

    Status readRows(std::span<std::uint8_t> into) override {
        for (std::size_t at = 0; at + stride_ <= into.size(); at += stride_) {
            const std::size_t frame = nextRow_ / sprite_.height;
            if (frame != composedFrame_) {
                if (Status drawn = statusOf(composer_->compose(frame, {canvas_.data(), canvas_.size()})); !drawn) {
                    return drawn;
                }
                composedFrame_ = frame;
            }
            writeRow(static_cast<std::uint32_t>(nextRow_ % sprite_.height), into.data() + at);
            if (++nextRow_ == std::uint64_t{sprite_.frameCount} * sprite_.height) {
                notePaletteChange();
            }
        }
        return Status::success();
    }

private:
    // One frame as the composer draws it.
    std::uint64_t canvasBytes() const {
        return std::uint64_t{sprite_.width} * sprite_.height * aseprite::bytesPerPixel(sprite_.depth);
    }

    // What the reader holds at once, all within the budget: the file, the sheet of
    // `rows` stored rows the fill makes (at least) and the frame canvas.
    Status measureHeld(std::uint64_t rows) {
        const std::optional<std::uint64_t> sheet = checkedMul(stride_, rows);
        const std::optional<std::uint64_t> withFile = sheet ? checkedAdd(*sheet, bytes_.size()) : std::nullopt;
        const std::optional<std::uint64_t> held = withFile ? checkedAdd(*withFile, canvasBytes()) : std::nullopt;
        if (!held || *held > memory_.memoryBudget) {
            return Status::failure(msg::OutOfMemory);
        }
        held_ = *held;
        return Status::success();
    }

    // Palette entries with alpha below 128 are transparent, as the transparent index is:
    // their pixels take that index, as a PNG's tRNS entries are folded into it.
    void foldTransparentEntries() {
        const std::uint8_t transparent = sprite_.transparentIndex;
        for (std::size_t i = 0; i < indexFor_.size(); ++i) {
            const bool folded = i < sprite_.paletteSize && sprite_.palette[i].a < kOpaqueAlpha;
            indexFor_[i] = folded ? transparent : static_cast<std::uint8_t>(i);
        }
    }

    // The image's palette entries: the first frame's palette (at most 256), and the
    // transparent index within it.
    std::uint32_t colorCount() const {
        const std::uint32_t entries = std::clamp<std::uint32_t>(sprite_.paletteSize, 1, 256);
        return std::max<std::uint32_t>(entries, std::uint32_t{sprite_.transparentIndex} + 1);
    }

    void describeFrames() {
        frames_.frameHeight = sprite_.height;
        frames_.frameCount = sprite_.frameCount;
        for (const aseprite::Tag& tag : sprite_.tags) {
            frames_.tags.push_back({tag.name, tag.from, tag.to});
        }
    }

    void writeRow(std::uint32_t y, std::uint8_t* out) {
        const std::uint32_t width = sprite_.width;
        const std::uint8_t* in = canvas_.data() + std::size_t{y} * width * aseprite::bytesPerPixel(sprite_.depth);
        std::memset(out, 0, stride_);
        switch (sprite_.depth) {
            case Depth::indexed:
                for (std::uint32_t x = 0; x < width; ++x) {
                    used_[in[x]] = true;
                    out[x] = indexFor_[in[x]];
                }
                break;
            case Depth::grey:
                for (std::uint32_t x = 0; x < width; ++x, in += 2, out += 3) {
                    writePixel(out, in[0], in[0], in[0], in[1]);
                }
                break;
            case Depth::rgba:
                for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
                    writePixel(out, in[0], in[1], in[2], in[3]);
                }
                break;
        }
    }

    // A pixel as a true colour row holds it; transparent ones in the key colour (without
    // one they keep their colour, and the sheet's transparency is dropped).
    void writePixel(std::uint8_t* out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        if (a < kOpaqueAlpha) {
            if (key_.byColor) {
                std::memcpy(out, key_.color.data(), 3);
                return;
            }
            droppedTransparency_ = true;
        }
        out[0] = b;
        out[1] = g;
        out[2] = r;
    }

    // The first later frame whose palette changes an entry the sheet uses.
    void notePaletteChange() {
        if (sprite_.depth != Depth::indexed) {
            return;
        }
        std::bitset<256> used = used_;
        used[sprite_.transparentIndex] = false;
        for (std::size_t frame = 1; frame < sprite_.framePaletteChanges.size(); ++frame) {
            const std::bitset<256> changed = sprite_.framePaletteChanges[frame] & used;
            if (changed.any()) {
                std::uint32_t entry = 0;
                while (!changed[entry]) {
                    ++entry;
                }
                frames_.paletteChangeFrame = static_cast<std::uint32_t>(frame);
                frames_.paletteChangeEntry = entry;
                return;
            }
        }
    }

    File& file_;
    TransparentKey key_;
    const ReaderMemory& memory_;
    SheetFrames& frames_;
    ByteBlock bytes_;
    aseprite::Sprite sprite_;
    std::uint64_t stride_ = 0;
    std::uint64_t held_ = 0;  // the file, the sheet and the canvas (measureHeld)
    ByteBlock canvas_;
    std::optional<aseprite::FrameComposer> composer_;
    std::size_t composedFrame_ = static_cast<std::size_t>(-1);
    std::uint64_t nextRow_ = 0;
    bool droppedTransparency_ = false;
    std::bitset<256> used_;
    std::array<std::uint8_t, 256> indexFor_{};  // an indexed pixel's index in the sheet
};

}  // namespace

Message<> asepriteFailureMessage(Failure failure) {
    switch (failure) {
        case Failure::none:
        case Failure::badChunk:
            return msg::AseBadChunk;
        case Failure::notAseprite:
            return msg::AseNotAseprite;
        case Failure::badHeader:
            return msg::AseBadHeader;
        case Failure::truncated:
            return msg::AseTruncated;
        case Failure::badChunkSize:
            return msg::AseBadChunkSize;
        case Failure::unsupportedDepth:
            return msg::AseUnsupportedDepth;
        case Failure::badCompressed:
            return msg::AseBadCompressed;
        case Failure::tooLarge:
            return msg::AseTooLarge;
        case Failure::outOfMemory:
            return msg::OutOfMemory;
    }
    return msg::AseBadChunk;
}

Status readAsepriteSheet(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& /*messages*/,
                         ImageSink& sink) {
    SheetFrames frames;
    AsepriteRowDecoder decoder(file, params.key, memory, frames);
    return decodeSheet(decoder, params, memory, sink, &frames);
}

}  // namespace zem
