/*
 * Keeps one File responsible for each C stream: the host functions open the path, the stream moves
 * into a File, and it leaves through release or close. An open that gives no stream yields an
 * empty File, on which close succeeds. The reading helpers start from the stream's current
 * position.
 */
#include "platform/file.hpp"

#include <array>
#include <cstring>

#include "platform/host_files.hpp"

namespace zem {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        stream_ = other.release();
    }
    return *this;
}

File File::openRead(std::string_view path) {
    return File(openHostFile(path, FileAccess::Read));
}

File File::create(std::string_view path) {
    return File(openHostFile(path, FileAccess::Write));
}

bool sameBytes(File& first, File& second) {
    constexpr std::size_t kCompareChunk = 64 * 1024;
    std::array<char, kCompareChunk> a{};
    std::array<char, kCompareChunk> b{};
    for (;;) {
        const std::size_t gotA = std::fread(a.data(), 1, a.size(), first.get());
        const std::size_t gotB = std::fread(b.data(), 1, b.size(), second.get());
        if (gotA != gotB || std::memcmp(a.data(), b.data(), gotA) != 0) {
            return false;
        }
        // Equal counts below a full chunk mean both streams ended or failed. Two equal files of
        // exactly 64 KiB need a second round, which reads 0 bytes from each.
        if (gotA < a.size()) {
            return std::ferror(first.get()) == 0 && std::ferror(second.get()) == 0;
        }
    }
}

InputFile openRegularFile(std::string_view path) {
    const HostInput opened = openHostRegularFile(path);
    return InputFile{File(opened.stream), opened.notRegular};
}

std::FILE* File::release() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    return stream;
}

bool File::close() {
    if (stream_ == nullptr) {
        return true;
    }
    // Checked before fclose, which ends the stream's life; ferror also brings up a write that
    // failed earlier, even when this flush succeeds.
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return flushed && closed;
}

std::optional<std::uint64_t> File::remainingBytes() const {
    if (stream_ == nullptr) {
        return std::nullopt;
    }
    const long here = std::ftell(stream_);
    if (here < 0 || std::fseek(stream_, 0, SEEK_END) != 0) {
        return std::nullopt;
    }
    const long end = std::ftell(stream_);
    // Seeks back before judging the sizes, so a nonsensical end still leaves the position
    // restored. At 100 in a 300-byte file the result is 200.
    if (std::fseek(stream_, here, SEEK_SET) != 0 || end < here) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(end - here);
}

std::string errnoText(int code) {
    return std::strerror(code);
}

bool removeFile(std::string_view path) {
    return removeHostFile(path);
}

bool readExact(std::FILE* stream, std::span<std::uint8_t> into) {
    return into.empty() || std::fread(into.data(), 1, into.size(), stream) == into.size();
}

}  // namespace zem
