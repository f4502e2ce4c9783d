/*
 * Gathers output in one buffer and swaps it with a spare when the next piece does not fit, so that
 * a worker thread can write the full one. claimSlow picks between that and writing in place. The
 * stream and the spare buffer belong to the worker while a write is on its way, so code that
 * touches either calls catchUp first, which also moves the worker's failure into failed_.
 */
#include "platform/binary_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/host_files.hpp"
#include "platform/interrupt_cleanup.hpp"

namespace zem {

BinaryWriter::BinaryWriter(File file) : file_(std::move(file)) {}

BinaryWriter::BinaryWriter(BinaryWriter&& other) noexcept {
    // The worker's task holds a pointer to `other` and uses its stream and spare buffer, so it
    // must end before they move. The worker itself stays behind; this writer makes its own when
    // needed.
    other.catchUp();
    file_ = std::move(other.file_);
    buffer_ = std::move(other.buffer_);
    spare_ = std::move(other.spare_);
    used_ = std::exchange(other.used_, 0);
    failed_ = std::exchange(other.failed_, false);
    errorCode_ = std::exchange(other.errorCode_, 0);
    behindError_ = other.behindError_.exchange(0);
}

BinaryWriter& BinaryWriter::operator=(BinaryWriter&& other) noexcept {
    if (this != &other) {
        // Writes out and closes the current file before its members are replaced.
        finish();
        other.catchUp();
        file_ = std::move(other.file_);
        buffer_ = std::move(other.buffer_);
        spare_ = std::move(other.spare_);
        used_ = std::exchange(other.used_, 0);
        failed_ = std::exchange(other.failed_, false);
        errorCode_ = std::exchange(other.errorCode_, 0);
        behindError_ = other.behindError_.exchange(0);
    }
    return *this;
}

void BinaryWriter::catchUp() {
    if (worker_) {
        worker_->wait();
    }
    failed_ = failed_ || behindFailed_.exchange(false);
}

// On each false return buffer_ and used_ are unchanged, so claimSlow can still write the same
// bytes in place.
bool BinaryWriter::flushBehind() {
    if (!spare_) {
        spare_.reset(new (std::nothrow) std::uint8_t[kBufferSize]);
    }
    if (!worker_) {
        try {
            worker_ = std::make_unique<WorkerThread>(kOverlapWrites);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (!spare_ || !worker_->overlaps()) {
        return false;
    }
    catchUp();  // the spare buffer is free once its write is done
    std::swap(buffer_, spare_);
    std::FILE* stream = file_.get();
    const std::uint8_t* data = spare_.get();
    const std::size_t size = std::exchange(used_, 0);
    worker_->start([this, stream, data, size] {
        interruptForTest(InterruptMoment::Write);
        if (std::fwrite(data, 1, size, stream) != size) {
            int none = 0;
            // Only the first errno is kept, and it is stored before the flag that announces the
            // failure.
            behindError_.compare_exchange_strong(none, errno);
            behindFailed_ = true;
        }
        startHostWriteback(stream);
    });
    return true;
}

void BinaryWriter::writeDirect(std::span<const std::uint8_t> bytes) {
    // Waiting here keeps the bytes in order behind the block the worker may still be writing.
    catchUp();
    if (bytes.empty()) {
        return;
    }
    interruptForTest(InterruptMoment::Write);
    if (!file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        noteFailure();
        return;
    }
    startHostWriteback(file_.get());
}

void BinaryWriter::flushBuffer() {
    if (used_ == 0) {
        return;
    }
    writeDirect(std::span<const std::uint8_t>(buffer_.get(), used_));
    // The buffer is emptied even after a failed write: the bytes are not tried again, and failed_
    // keeps the loss on record.
    used_ = 0;
}

std::uint8_t* BinaryWriter::claimSlow(std::size_t count) {
    if (count > kBufferSize) {
        failed_ = true;
        return nullptr;
    }
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) std::uint8_t[kBufferSize]);
        if (!buffer_) {
            failed_ = true;
            return nullptr;
        }
    }
    // A full buffer goes behind the run when it can; the first claims of a run and
    // a failed file write in place.
    if (used_ == 0 || !file_ || !flushBehind()) {
        flushBuffer();
    }
    // The piece starts at the front of an empty buffer and is never split. With 1,048,570 bytes
    // used, a claim of 10 does not fit the 6 left, so the shorter block is written and used_
    // becomes 10.
    used_ = count;
    return buffer_.get();
}

void BinaryWriter::putBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kBufferSize) {
        // Earlier buffered bytes must reach the file before this large piece, which skips the
        // buffer.
        flushBuffer();
        writeDirect(bytes);
        return;
    }
    if (std::uint8_t* room = claim(bytes.size()); room != nullptr && !bytes.empty()) {
        std::memcpy(room, bytes.data(), bytes.size());
    }
}

void BinaryWriter::putZeros(std::size_t count) {
    while (count > 0) {
        // Half a buffer stays within the limit of claim: 1,200,000 zeros go out as 524,288 twice
        // and then 151,424.
        const std::size_t chunk = std::min(count, kBufferSize / 2);
        std::uint8_t* room = claim(chunk);
        if (room == nullptr) {
            return;
        }
        std::memset(room, 0, chunk);
        count -= chunk;
    }
}

void BinaryWriter::seek(std::uint64_t offset) {
    flushBuffer();
    // flushBuffer returns without waiting when the buffer is empty, so the wait is repeated before
    // the stream position changes.
    catchUp();
    if (!file_ || std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) {
        noteFailure();
    }
}

void BinaryWriter::seekEnd() {
    flushBuffer();
    catchUp();
    if (!file_ || std::fseek(file_.get(), 0, SEEK_END) != 0) {
        noteFailure();
    }
}

bool BinaryWriter::finish() {
    catchUp();
    worker_.reset();  // no thread of the writer's outlives its file
    if (!file_) {
        used_ = 0;
        return !failed_;
    }
    flushBuffer();
    // Closing can still fail on bytes the C library held back, so its result counts as a write
    // failure.
    if (!file_.close()) {
        noteFailure();
    }
    return !failed_;
}

void BinaryWriter::noteFailure() {
    // After a worker failure catchUp has already set failed_, so errorCode_ stays 0 and
    // errorCode() reports the worker's earlier errno.
    if (!failed_ && errorCode_ == 0) {
        errorCode_ = errno;
    }
    failed_ = true;
}

}  // namespace zem
