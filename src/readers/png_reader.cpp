#include "readers/png_reader.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "readers/image_fill.hpp"
#include "readers/row_decoder.hpp"

namespace zem {

namespace {

// The failure line of a decoder step.
Status statusOf(PngFailure failure) {
    return failure == PngFailure::none ? Status::success() : Status::failure(pngFailureMessage(failure));
}

// The PNG decoder behind the RowDecoder seam. Rows go out top row first; true color
// pixels that alpha makes transparent are painted in the key color when there is one.
class PngRowDecoder final : public RowDecoder {
public:
    PngRowDecoder(File& file, const TransparentKey& key, const ReaderMemory& memory)
        : file_(file), key_(key), memory_(memory) {}

    // Opens the file and reads the chunks up to the image data.
    Status readHeader(bool converting, SourceHeader& source) override {
        if (Status opened = statusOf(decoder_.openStream(file_.get(), file_.remainingBytes())); !opened) {
            return opened;
        }
        const PngHeader& h = decoder_.header();
        if (!h.indexed() && !converting) {
            return Status::failure(msg::TrueColorNotConverted);
        }
        source.width = h.width;
        source.height = h.height;
        source.bitsPerPixel = h.bitsPerPixel;
        source.topDown = PngImage::kTopDown;
        source.colorCount = h.tableEntries;
        source.transparentIndex = h.transparentIndex;
        return Status::success();
    }

    // The decoder has checked that the file can inflate to every row.
    bool holdsImage() override { return true; }

    Status readColorTable(std::span<std::uint8_t> into) override {
        const auto& table = decoder_.header().colorTable;
        const std::size_t bytes = std::min(into.size(), table.size());
        std::memcpy(into.data(), table.data(), bytes);
        std::fill(into.begin() + static_cast<std::ptrdiff_t>(bytes), into.end(), std::uint8_t{0});
        return Status::success();
    }

    Status startRows() override {
        if (Status started = statusOf(decoder_.startRows(memory_.memoryBudget)); !started) {
            return started;
        }
        if (decoder_.header().hasAlphaMask) {
            mask_.resize(decoder_.header().width);
        }
        return Status::success();
    }

    Status readRows(std::span<std::uint8_t> into) override {
        const PngHeader& h = decoder_.header();
        for (std::size_t at = 0; at + h.stride <= into.size(); at += h.stride) {
            std::uint8_t* row = into.data() + at;
            if (Status read = statusOf(decoder_.readRow({row, static_cast<std::size_t>(h.stride)}, mask_)); !read) {
                return read;
            }
            if (++rowsRead_ == h.height) {
                if (Status finished = statusOf(decoder_.finish()); !finished) {
                    return finished;
                }
            }
            paintTransparent(row);
        }
        return Status::success();
    }

    bool droppedTransparency() const override { return droppedTransparency_; }

private:
    // A transparent pixel becomes a pixel of the key color, which the fill then
    // stores as it stores every pixel of that color; without a key color it stays as
    // it is.
    void paintTransparent(std::uint8_t* row) {
        if (mask_.empty()) {
            return;
        }
        if (!key_.byColor) {
            droppedTransparency_ = droppedTransparency_ ||
                                   std::any_of(mask_.begin(), mask_.end(), [](std::uint8_t m) { return m != 0; });
            return;
        }
        for (std::size_t x = 0; x < mask_.size(); ++x) {
            if (mask_[x] != 0) {
                std::memcpy(row + 3 * x, key_.color.data(), 3);
            }
        }
    }

    File& file_;
    TransparentKey key_;
    const ReaderMemory& memory_;
    PngDecoder decoder_;
    std::vector<std::uint8_t> mask_;
    std::uint32_t rowsRead_ = 0;
    bool droppedTransparency_ = false;
};

}  // namespace

Message<> pngFailureMessage(PngFailure failure) {
    switch (failure) {
        case PngFailure::none:
            return msg::PngInvalid;
        case PngFailure::notPng:
            return msg::PngNotPng;
        case PngFailure::badCrc:
            return msg::PngBadCrc;
        case PngFailure::truncated:
            return msg::PngTruncated;
        case PngFailure::badChunkOrder:
            return msg::PngChunkOrder;
        case PngFailure::unsupportedType:
            return msg::PngUnsupported;
        case PngFailure::tooLarge:
            return msg::PngTooLarge;
        case PngFailure::outOfMemory:
            return msg::OutOfMemory;
        case PngFailure::corrupt:
            return msg::PngInvalid;
        case PngFailure::unknownCritical:
            return msg::PngUnknownCritical;
        case PngFailure::badPalette:
            return msg::PngBadPalette;
        case PngFailure::noEnd:
            return msg::PngNoEnd;
    }
    return msg::PngInvalid;
}

Status readPngSheet(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& /*messages*/,
                    ImageSink& sink) {
    PngRowDecoder decoder(file, params.key, memory);
    return decodeSheet(decoder, params, memory, sink);
}

}  // namespace zem
