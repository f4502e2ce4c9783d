/*
 * Formats text, translates its line ends and passes the bytes to a string or a C stream. print
 * formats and calls write, which splits the text at each "\n" and hands the pieces to writeRaw.
 * Failed writes, flushes and closes all go through noteFailure, so flush and finish answer for
 * everything written before them.
 */
#include "platform/text_writer.hpp"

#include <cerrno>
#include <cstdarg>
#include <vector>

namespace zem {

std::string formatList(const char* format, std::va_list args) {
    // Measuring uses up the list it reads, so it runs on a copy and `args` stays fresh for the
    // second pass.
    std::va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) {
        return {};
    }
    // One byte extra for the NUL vsnprintf adds, dropped again by the resize: "abc" takes 4 bytes,
    // then shrinks to 3.
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

std::string formatText(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string out = formatList(format, args);
    va_end(args);
    return out;
}

void TextWriter::writeRaw(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (sink_ != nullptr) {
        sink_->append(bytes);
    } else if (stream_ != nullptr) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
            noteFailure();
        }
    }
}

void TextWriter::write(std::string_view text) {
    if (!text.empty()) {
        atLineStart_ = text.back() == '\n';
    }
    if (lineEnds_ == LineEnds::Lf) {
        writeRaw(text);
        return;
    }
    std::size_t start = 0;
    for (std::size_t pos = text.find('\n'); pos != std::string_view::npos; pos = text.find('\n', start)) {
        writeRaw(text.substr(start, pos - start));
        writeRaw("\r\n");
        start = pos + 1;
    }
    writeRaw(text.substr(start));
}

void TextWriter::print(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = formatList(format, args);
    va_end(args);
    write(text);
}

void TextWriter::noteFailure() {
    // Later failures leave the recorded cause alone, so it stays that of the first.
    if (!failed_) {
        readerGone_ = errno == EPIPE;
        errorCode_ = errno;
    }
    failed_ = true;
}

bool TextWriter::flush() {
    if (stream_ != nullptr && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)) {
        noteFailure();
    }
    return !failed_;
}

bool TextWriter::finish() {
    if (owned_) {
        // stream_ points into the owned file, so it is cleared before the close would leave it
        // dangling.
        stream_ = nullptr;
        if (!owned_.close()) {
            noteFailure();
        }
    } else if (stream_ != nullptr && std::fflush(stream_) != 0) {
        noteFailure();
    }
    return !failed_;
}

}  // namespace zem
