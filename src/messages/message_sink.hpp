// MessageSink: every text the converter writes for a person goes through here.
//
// Messages (progress, notes, warnings, failure lines) go to the message stream
// (standard output or the error file); a reader's row diagnostics go to the
// console (standard output) whatever the message stream is. Texts come from the
// message catalogue in the run's form (Shift-JIS with CR LF, UTF-8 or English with
// LF); the failure line of a Status is written in one place, `report`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "messages/message_catalogue.hpp"
#include "messages/status.hpp"
#include "platform/text_writer.hpp"

namespace zem {

class MessageSink {
public:
    explicit MessageSink(TextWriter& console) : console_(&console), messages_(&console) {}
    MessageSink(const MessageSink&) = delete;
    MessageSink& operator=(const MessageSink&) = delete;

    // Sends messages to another stream (the error file); the console stays.
    void redirect(TextWriter& messages) {
        messages_ = &messages;
        messages_->setLineEnds(lineEndsFor(form_));
    }
    bool redirected() const { return messages_ != console_; }
    TextWriter& console() { return *console_; }

    // The form of every message from now on, with its line ends on both streams.
    void setForm(MessageForm form);
    MessageForm form() const { return form_; }

    std::int32_t verbosity() const { return verbosity_; }
    void setVerbosity(std::int32_t verbosity) { verbosity_ = verbosity; }

    // A message of the catalogue with its printf arguments.
    template <class... A>
    void say(Message<A...> message, ArgFor<A>... args) {
        writeMessage(*messages_, formatMessage(form_, message, args...));
    }
    // Text that is no message of its own (the echo of a settings line).
    void write(std::string_view text) { messages_->write(text); }

    // A host failure (a file that cannot be created, written, put in place or read):
    // the message about `path`, with the host's `reason` after it in the English and
    // UTF-8 forms (the Japanese line stays as it is); every form also writes the
    // reason on the error stream, when one is set, so it is seen whatever else failed.
    // With `onConsole` the line goes to the console (the error file itself failed).
    void sayHostFailure(Message<const char*> message, const std::string& path, const std::string& reason,
                        bool onConsole = false);
    // Where sayHostFailure writes the reason (standard error).
    void setErrorStream(TextWriter& errors) { errors_ = &errors; }

    // Writes the line of a failed status ("  <text>  Abort." in Japanese, "<file>:
    // <text>" in English). A successful status writes nothing.
    void report(const Status& status);

    // A reader's diagnostic, or a line that must reach standard output, on the console.
    template <class... A>
    void consoleSay(Message<A...> message, ArgFor<A>... args) {
        writeMessage(*console_, formatMessage(form_, message, args...));
    }
    void consoleWrite(std::string_view text) { console_->write(text); }

private:
    // A message's line on `out` (in English on a line of its own where it is one).
    void writeMessage(TextWriter& out, std::string_view text) const;

    TextWriter* console_;
    TextWriter* messages_;
    TextWriter* errors_ = nullptr;
    std::int32_t verbosity_ = 1;
    MessageForm form_ = MessageForm::ShiftJis;
};

}  // namespace zem
