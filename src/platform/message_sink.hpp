// MessageSink: every text the converter writes for a person goes through here.
//
// Messages (progress, notes, warnings, failure lines) go to the message stream
// (standard output or the error file); a reader's row diagnostics go to the
// console (standard output) whatever the message stream is. The framed failure
// line is written in one place, `report`.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/status.hpp"
#include "platform/text_writer.hpp"

namespace zem {

class MessageSink {
public:
    explicit MessageSink(TextWriter& console) : console_(&console), messages_(&console) {}
    MessageSink(const MessageSink&) = delete;
    MessageSink& operator=(const MessageSink&) = delete;

    // Sends messages to another stream (the error file); the console stays.
    void redirect(TextWriter& messages) { messages_ = &messages; }
    bool redirected() const { return messages_ != console_; }
    TextWriter& stream() { return *messages_; }
    TextWriter& console() { return *console_; }

    std::int32_t verbosity() const { return verbosity_; }
    void setVerbosity(std::int32_t verbosity) { verbosity_ = verbosity; }

    void write(std::string_view text) { messages_->write(text); }
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Writes the line of a failed status: "  <text>  Abort.\n", or a plain text as it
    // is. A successful status writes nothing.
    void report(const Status& status);

    // A reader's diagnostic on the console.
    void consoleWrite(std::string_view text) { console_->write(text); }
    void consolePrint(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    TextWriter* console_;
    TextWriter* messages_;
    std::int32_t verbosity_ = 1;
};

}  // namespace zem
