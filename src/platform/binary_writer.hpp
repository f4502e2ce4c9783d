// Binary output through one large buffer: the pattern archive.
//
// Bytes are gathered in memory and handed to the file in large blocks. The writer
// remembers any failed write so the run can report it instead of claiming success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/file.hpp"

namespace zem {

class BinaryWriter {
public:
    BinaryWriter() = default;
    explicit BinaryWriter(File file);
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;
    BinaryWriter(BinaryWriter&&) = default;
    BinaryWriter& operator=(BinaryWriter&&) = default;
    ~BinaryWriter() { finish(); }

    void putByte(std::uint8_t value);
    void putBytes(std::span<const std::uint8_t> bytes);
    void putZeros(std::size_t count);
    // Writes the low 16 bits, low byte first.
    void putWord16(std::uint16_t value);
    void putDword32(std::uint32_t value);
    // Moves the write position to an absolute offset (buffered bytes are flushed first).
    void seek(std::uint64_t offset);
    // Moves the write position to the end of the file.
    void seekEnd();

    bool isOpen() const { return static_cast<bool>(file_); }
    bool failed() const { return failed_; }
    // Flushes and closes; false when anything written was lost.
    bool finish();

private:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
    void flushBuffer();
    void reserve(std::size_t count);

    File file_;
    std::vector<std::uint8_t> buffer_;
    bool failed_ = false;
};

}  // namespace zem
