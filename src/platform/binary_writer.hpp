// Binary output through one large buffer: the pattern archive.
//
// Bytes are gathered in memory and handed to the file in large blocks. Small writes
// are inline stores into the buffer; callers that know how many bytes a piece needs
// claim the room once and fill it themselves. The writer remembers any failed write
// so the run can report it instead of claiming success.
//
// A full buffer is written on a worker thread while the next one fills (two buffers
// take turns); every seek, direct write and the finish wait for it first, so the
// file receives the same bytes in the same order as with one buffer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/file.hpp"
#include "platform/worker_thread.hpp"

namespace zem {

class BinaryWriter {
public:
    // Largest piece that claim() hands out in one go.
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

    BinaryWriter() = default;
    explicit BinaryWriter(File file);
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;
    BinaryWriter(BinaryWriter&& other) noexcept;
    BinaryWriter& operator=(BinaryWriter&& other) noexcept;
    ~BinaryWriter() { finish(); }

    // Room for `count` bytes (at most kBufferSize) at the current end of the output,
    // which the caller must fill completely before the next write. Null when `count`
    // exceeds kBufferSize or no buffer can be had (the writer is then failed).
    std::uint8_t* claim(std::size_t count) {
        if (buffer_ && count <= kBufferSize - used_) {
            std::uint8_t* room = buffer_.get() + used_;
            used_ += count;
            return room;
        }
        return claimSlow(count);
    }

    void putByte(std::uint8_t value) {
        if (std::uint8_t* room = claim(1)) {
            room[0] = value;
        }
    }
    void putBytes(std::span<const std::uint8_t> bytes);
    void putZeros(std::size_t count);
    // Writes the low 16 bits, low byte first.
    void putWord16(std::uint16_t value) {
        if (std::uint8_t* room = claim(2)) {
            room[0] = static_cast<std::uint8_t>(value & 0xFF);
            room[1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    void putDword32(std::uint32_t value) {
        if (std::uint8_t* room = claim(4)) {
            for (int i = 0; i < 4; ++i) {
                room[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
            }
        }
    }
    // Moves the write position to an absolute offset (buffered bytes are flushed first).
    void seek(std::uint64_t offset);
    // Moves the write position to the end of the file.
    void seekEnd();

    bool isOpen() const { return static_cast<bool>(file_); }
    // Whether a write failed so far; one still on its way counts once finished.
    bool failed() const { return failed_ || behindFailed_.load(); }
    // Flushes, closes and ends the worker thread; false when anything written was lost.
    bool finish();
    // The errno value of the first lost write (0 when none was lost or none was given).
    int errorCode() const { return errorCode_ != 0 ? errorCode_ : behindError_.load(); }

private:
    std::uint8_t* claimSlow(std::size_t count);
    void flushBuffer();
    // Hands the full buffer to the worker and takes the other; false when there is no
    // second buffer or worker, so the caller writes in place.
    bool flushBehind();
    // Waits for the write on its way, if any, and takes over its outcome.
    void catchUp();
    void writeDirect(std::span<const std::uint8_t> bytes);
    // Marks the writer failed, keeping the errno of its first failure.
    void noteFailure();

    File file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::unique_ptr<std::uint8_t[]> spare_;  // the buffer on its way, or free
    std::size_t used_ = 0;
    bool failed_ = false;
    int errorCode_ = 0;
    std::atomic<bool> behindFailed_{false};  // set by the worker
    std::atomic<int> behindError_{0};        // the worker's errno for it
    std::unique_ptr<WorkerThread> worker_;   // made with the first full buffer
};

}  // namespace zem
