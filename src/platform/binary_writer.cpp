#include "platform/binary_writer.hpp"

#include <algorithm>

namespace zem {

BinaryWriter::BinaryWriter(File file) : file_(std::move(file)) {
    buffer_.reserve(kBufferSize);
}

void BinaryWriter::flushBuffer() {
    if (buffer_.empty()) {
        return;
    }
    if (!file_ || std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) {
        failed_ = true;
    }
    buffer_.clear();
}

void BinaryWriter::reserve(std::size_t count) {
    if (buffer_.size() + count > kBufferSize) {
        flushBuffer();
    }
}

void BinaryWriter::putByte(std::uint8_t value) {
    reserve(1);
    buffer_.push_back(value);
}

void BinaryWriter::putBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kBufferSize) {
        flushBuffer();
        if (!file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
            failed_ = true;
        }
        return;
    }
    reserve(bytes.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void BinaryWriter::putZeros(std::size_t count) {
    while (count > 0) {
        const std::size_t chunk = std::min(count, kBufferSize / 2);
        reserve(chunk);
        buffer_.insert(buffer_.end(), chunk, 0);
        count -= chunk;
    }
}

void BinaryWriter::putWord16(std::uint16_t value) {
    reserve(2);
    buffer_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    buffer_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void BinaryWriter::putDword32(std::uint32_t value) {
    reserve(4);
    for (int shift = 0; shift < 32; shift += 8) {
        buffer_.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

void BinaryWriter::seek(std::uint64_t offset) {
    flushBuffer();
    if (!file_ || std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) {
        failed_ = true;
    }
}

void BinaryWriter::seekEnd() {
    flushBuffer();
    if (!file_ || std::fseek(file_.get(), 0, SEEK_END) != 0) {
        failed_ = true;
    }
}

bool BinaryWriter::finish() {
    if (!file_) {
        return !failed_;
    }
    flushBuffer();
    if (!file_.close()) {
        failed_ = true;
    }
    return !failed_;
}

}  // namespace zem
