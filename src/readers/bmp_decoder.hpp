// The BMP file format behind the RowDecoder seam: an uncompressed 1-, 4-, 8- or
// (when converting) 24-bit Windows BMP, bottom-up or top-down.
#pragma once

#include <cstdint>
#include <span>

#include "platform/file.hpp"
#include "readers/bmp_header.hpp"
#include "readers/row_decoder.hpp"

namespace zem {

class BmpDecoder final : public RowDecoder {
public:
    explicit BmpDecoder(File& file) : file_(file) {}

    Status readHeader(bool converting, SourceHeader& header) override;
    bool holdsImage() override;
    Status readColorTable(std::span<std::uint8_t> into) override;
    Status startRows() override;
    Status readRows(std::span<std::uint8_t> into) override;

private:
    File& file_;
    SourceHeader source_;
    std::uint64_t tablePosition_ = 0;
    std::uint64_t dataOffset_ = 0;
};

}  // namespace zem
