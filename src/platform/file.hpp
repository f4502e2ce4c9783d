// Files on this host, opened under Windows-style paths.
//
// File is the one owner of a C stream in zem: it closes on destruction, and every
// open/create/delete takes the path as the user wrote it, with "\" accepted as a
// directory separator.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zem {

class File {
public:
    File() = default;
    explicit File(std::FILE* stream) : stream_(stream) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : stream_(other.release()) {}
    File& operator=(File&& other) noexcept;
    ~File() { close(); }

    // Opens an existing file for reading (binary: no byte translated).
    static File openRead(std::string_view path);
    // Creates or truncates a file for writing.
    static File create(std::string_view path);

    std::FILE* get() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }
    std::FILE* release();
    // Closes the stream; false when the final flush or the close failed.
    bool close();

    // Bytes from the current position to the end of the file, when the stream is
    // seekable; the position is left unchanged.
    std::optional<std::uint64_t> remainingBytes() const;

private:
    std::FILE* stream_ = nullptr;
};

// An input that has to be a regular file to be read (an image, a font, a palette
// archive): open, or not, and then whether the path names something that is no regular
// file (a FIFO, a device, a folder) rather than nothing readable.
struct InputFile {
    File file;
    bool notRegular = false;

    explicit operator bool() const { return static_cast<bool>(file); }
};

// Opens an existing regular file for reading; anything else is refused without being
// opened for reading (opening a FIFO would wait until something writes to it).
InputFile openRegularFile(std::string_view path);

// Reads exactly `into.size()` bytes; false when the stream ends first (an empty span
// always succeeds).
bool readExact(std::FILE* stream, std::span<std::uint8_t> into);

// True when the two streams hold the same bytes from where they are to their ends (read
// in pieces; a read error counts as a difference).
bool sameBytes(File& first, File& second);

// Deletes a file; false when it did not exist or could not be removed.
bool removeFile(std::string_view path);

// The C library's text for an errno value ("No space left on device"): the reason
// a failed file call gives.
std::string errnoText(int code);

}  // namespace zem
