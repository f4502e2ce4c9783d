/*
 * Reads an uncompressed BMP through an already opened file and keeps only what later calls need:
 * the source description and two file positions. readHeader must succeed first, because the other
 * methods work from the values it stores. The size check relies on the file still standing right
 * after the two headers, so it belongs before any seek to the table or the rows. startRows then
 * places the file at the pixel data, and each readRows continues where the last one stopped.
 */
#include "readers/bmp_decoder.hpp"

#include <array>
#include <cassert>
#include <cstdio>
#include <limits>

#include "messages/message_id.hpp"
#include "platform/checked_math.hpp"
#include "settings/palette_layout.hpp"

namespace zem {

namespace {

// fseek takes a long, which has 32 bits on some platforms, while a header offset can reach 2^32 -
// 1. Such a position is refused here instead of turning negative in the cast.
bool seekTo(File& file, std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) {
        return false;
    }
    return std::fseek(file.get(), static_cast<long>(position), SEEK_SET) == 0;
}

// A read or seek that did not get its bytes: the file ended early.
Status endedUnless(bool done) {
    return done ? Status::success() : Status::failure(msg::UnexpectedEnd);
}

SourceHeader sourceHeaderOf(const BmpHeaders& headers) {
    SourceHeader source;
    source.width = static_cast<std::uint32_t>(headers.width);
    source.topDown = headers.height < 0;
    // Widened to 64 bits before the sign change, since -2^31 has no positive counterpart in 32
    // bits; it becomes 2^31, which the unsigned height holds.
    source.height = source.topDown ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(headers.height))
                                   : static_cast<std::uint32_t>(headers.height);
    source.bitsPerPixel = headers.bitCount;
    source.colorCount = bmpTableEntries(headers);
    return source;
}

}  // namespace

Status BmpDecoder::readHeader(bool converting, SourceHeader& header) {
    std::array<std::uint8_t, kBmpFileHeaderSize> fileHeader{};
    std::array<std::uint8_t, kBmpInfoHeaderSize> infoHeader{};
    if (!readExact(file_.get(), fileHeader) || !readExact(file_.get(), infoHeader)) {
        return Status::failure(msg::BmpInvalid);
    }
    const BmpHeaders headers = parseBmpHeaders(fileHeader, infoHeader);
    if (Status checked = checkBmpHeaders(headers, converting); !checked) {
        return checked;
    }
    source_ = sourceHeaderOf(headers);
    // The table follows the info header at its declared size, so a longer header's extra fields
    // are skipped: 14 + 40 gives 54, 14 + 124 gives 138.
    tablePosition_ = kBmpFileHeaderSize + std::uint64_t{headers.headerSize};
    dataOffset_ = headers.dataOffset;
    header = source_;
    return Status::success();
}

bool BmpDecoder::holdsImage() {
    const auto remaining = file_.remainingBytes();
    if (!remaining) {
        return true;  // not seekable: the reads find out
    }
    // Both headers have been consumed by now, so their 54 bytes are added back to what remains.
    const std::uint64_t fileSize = kBmpFileHeaderSize + kBmpInfoHeaderSize + *remaining;
    // A true-color file has no table that is read, so its header may skip past the end.
    const std::uint64_t tableEnd = tablePosition_ + std::uint64_t{source_.colorCount} * kPaletteEntryBytes;
    if (source_.colorCount > 0 && tableEnd > fileSize) {
        return false;
    }
    const std::optional<std::uint64_t> stride = paddedRowBytes(source_.width, source_.bitsPerPixel);
    assert(stride);  // the header's width is below 2^31
    const auto pixelBytes = checkedMul(*stride, source_.height);
    // The offset is compared first because the unsigned subtraction would wrap for an offset past
    // the end and let a truncated file pass.
    return pixelBytes && dataOffset_ <= fileSize && *pixelBytes <= fileSize - dataOffset_;
}

Status BmpDecoder::readColorTable(std::span<std::uint8_t> into) {
    return endedUnless(seekTo(file_, tablePosition_) && readExact(file_.get(), into));
}

Status BmpDecoder::startRows() {
    return endedUnless(seekTo(file_, dataOffset_));
}

Status BmpDecoder::readRows(std::span<std::uint8_t> into) {
    return endedUnless(readExact(file_.get(), into));
}

}  // namespace zem
