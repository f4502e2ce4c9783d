#include "readers/png_reader.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "readers/image_fill.hpp"
#include "readers/row_decoder.hpp"

namespace zem {

namespace {

// The PNG decoder behind the RowDecoder seam. Rows go out top row first; true color
// pixels that alpha makes transparent are painted in the key color when there is one.
class PngRowDecoder final : public RowDecoder {
public:
    PngRowDecoder(File& file, const TransparentKey& key, const ReaderMemory& memory)
        : file_(file), key_(key), memory_(memory) {}

    // Opens the file and reads the chunks up to the image data.
    PngFailure open() {
        failure_ = decoder_.openStream(file_.get(), file_.remainingBytes());
        return failure_;
    }
    const PngHeader& header() const { return decoder_.header(); }
    // What went wrong inside the decoder, if anything.
    PngFailure failure() const { return failure_; }

    Status readHeader(bool converting, SourceHeader& source) override {
        const PngHeader& h = decoder_.header();
        if (!h.indexed() && !converting) {
            return Status::failure(msg::UnsupportedColors);
        }
        source.width = h.width;
        source.height = h.height;
        source.bitsPerPixel = h.bitsPerPixel;
        source.topDown = PngImage::kTopDown;
        source.colorCount = h.tableEntries;
        return Status::success();
    }

    // The decoder has checked that the file can inflate to every row.
    bool holdsImage() override { return true; }

    bool readColorTable(std::span<std::uint8_t> into) override {
        const auto& table = decoder_.header().colorTable;
        const std::size_t bytes = std::min(into.size(), table.size());
        std::memcpy(into.data(), table.data(), bytes);
        std::fill(into.begin() + static_cast<std::ptrdiff_t>(bytes), into.end(), std::uint8_t{0});
        return true;
    }

    bool startRows() override {
        failure_ = decoder_.startRows(memory_.maxImageBytes);
        if (failure_ == PngFailure::none && decoder_.header().hasAlphaMask) {
            mask_.resize(decoder_.header().width);
        }
        return failure_ == PngFailure::none;
    }

    bool readRows(std::span<std::uint8_t> into) override {
        const PngHeader& h = decoder_.header();
        for (std::size_t at = 0; at + h.stride <= into.size(); at += h.stride) {
            std::uint8_t* row = into.data() + at;
            failure_ = decoder_.readRow({row, static_cast<std::size_t>(h.stride)}, mask_);
            if (failure_ == PngFailure::none && ++rowsRead_ == h.height) {
                failure_ = decoder_.finish();
            }
            if (failure_ != PngFailure::none) {
                return false;
            }
            paintTransparent(row);
        }
        return true;
    }

private:
    // A transparent pixel becomes a pixel of the key color, which the fill then
    // stores as it stores every pixel of that color.
    void paintTransparent(std::uint8_t* row) const {
        if (mask_.empty() || !key_.byColor) {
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
    PngFailure failure_ = PngFailure::none;
    std::vector<std::uint8_t> mask_;
    std::uint32_t rowsRead_ = 0;
};

// The failure line for a decode: the decoder's own reason when it failed inside.
Status withPngReason(Status status, const PngRowDecoder& decoder) {
    if (status || decoder.failure() == PngFailure::none) {
        return status;
    }
    return Status::failure(pngFailureMessage(decoder.failure()));
}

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
    }
    return msg::PngInvalid;
}

ImageParams pngImageParams(const ImageParams& params, const PngHeader& header) {
    ImageParams own = params;
    if (header.transparentIndex != kPngNoTransparentIndex) {
        own.key.byColor = false;
        own.key.index = header.transparentIndex;
    }
    return own;
}

Status readPngSheet(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& /*messages*/,
                    ImageSink& sink) {
    PngRowDecoder decoder(file, params.key, memory);
    if (const PngFailure failure = decoder.open(); failure != PngFailure::none) {
        return Status::failure(pngFailureMessage(failure));
    }
    return withPngReason(decodeSheet(decoder, pngImageParams(params, decoder.header()), memory, sink), decoder);
}

}  // namespace zem
