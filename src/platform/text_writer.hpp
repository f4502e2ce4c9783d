// Text-mode output: the message stream and the symbol file.
//
// Every "\n" is written as CR LF, as the Win32 runtime's text mode does, unless the
// writer is set to LF line ends (help text, messages in UTF-8 or English). A writer
// sends its bytes to a C stream (owned or not) or, for tests, to a string. It records
// whether any write failed, so the run can refuse to claim a truncated file as good.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file.hpp"

namespace zem {

enum class LineEnds { CrLf, Lf };

class TextWriter {
public:
    // Writes to a stream that someone else owns (standard output).
    explicit TextWriter(std::FILE* stream) : stream_(stream) {}
    // Writes into a string (tests, in-process runs).
    explicit TextWriter(std::string* sink) : sink_(sink) {}
    // Writes to a file it owns.
    explicit TextWriter(File file) : owned_(std::move(file)), stream_(owned_.get()) {}

    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void write(std::string_view text);
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // How every "\n" written from now on ends up: CR LF (the default) or LF.
    void setLineEnds(LineEnds lineEnds) { lineEnds_ = lineEnds; }
    LineEnds lineEnds() const { return lineEnds_; }
    // True when nothing was written yet or the last text written ended a line.
    bool atLineStart() const { return atLineStart_; }

    bool failed() const { return failed_; }
    // True when the first lost write went to a pipe whose reader had gone away.
    bool readerGone() const { return readerGone_; }
    // The errno value of the first lost write (0 when none was lost or none was given).
    int errorCode() const { return errorCode_; }
    // Hands buffered bytes to the file; false when anything written was lost.
    bool flush();
    // Flushes (and closes an owned file); false when anything written was lost.
    bool finish();

private:
    void writeRaw(std::string_view bytes);
    void noteFailure();

    File owned_;
    std::FILE* stream_ = nullptr;
    std::string* sink_ = nullptr;
    bool failed_ = false;
    bool readerGone_ = false;
    int errorCode_ = 0;
    LineEnds lineEnds_ = LineEnds::CrLf;
    bool atLineStart_ = true;
};

// printf into a std::string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vprintf into a std::string.
std::string formatList(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace zem
