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
#include <utility>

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

    // Failures and warnings: in the Shift-JIS form zem's own lines in their own places
    // (the message stream; -W warnings on the diagnostic stream); in the other forms a
    // line of their own, "<settings file>:<line>: error: <text>" (or "zem: error:
    // <text>" where no settings line is at fault), on the diagnostic stream and, when the
    // messages go to an error file, there too.
    bool framesDiagnostics() const { return form_ != MessageForm::ShiftJis; }
    // Where those lines go (standard error).
    void setDiagnosticStream(TextWriter& diagnostics) {
        diagnostics_ = &diagnostics;
        diagnostics_->setLineEnds(lineEndsFor(form_));
    }
    // Whether the console and the diagnostic stream show on one screen (a terminal): a
    // progress line still open on the console then ends before a diagnostic line.
    void setSharedScreen(bool shared) { sharedScreen_ = shared; }
    // The settings file as the user named it, and the line of it the run is at (0: none).
    void setSettingsFile(std::string path) { settingsPath_ = std::move(path); }
    void setLine(std::int32_t line) { line_ = line; }
    std::int32_t line() const { return line_; }

    // A host failure (a file that cannot be created, written, put in place or read):
    // the message about `path`, with the host's `reason` after it in the English and
    // UTF-8 forms (the Japanese line stays as it is, and the reason follows on the
    // diagnostic stream). With `onConsole` the Shift-JIS line goes to the console (the
    // error file itself failed).
    void sayHostFailure(Message<const char*> message, const std::string& path, const std::string& reason,
                        bool onConsole = false);

    // Writes the line of a failed status ("  <text>  Abort." in Shift-JIS, "<settings
    // file>:<line>: error: <file>: <text>[: <reason>]" otherwise). A successful status
    // writes nothing.
    void report(const Status& status);

    // A failure of the run that no settings line caused: said as it is in Shift-JIS,
    // "zem: error: <text>" otherwise.
    template <class... A>
    void runFailure(Message<A...> message, ArgFor<A>... args) {
        const std::string text = formatMessage(form_, message, args...);
        if (framesDiagnostics()) {
            writeDiagnostic(Severity::Error, 0, bareText(text));
        } else {
            writeMessage(*messages_, text);
        }
    }

    // A warning of the message stream (too many colors, a palette not taken over, ...):
    // said as it is in Shift-JIS, a warning line at the current settings line otherwise.
    template <class... A>
    void warning(Message<A...> message, ArgFor<A>... args) {
        const std::string text = formatMessage(form_, message, args...);
        if (framesDiagnostics()) {
            if (warningsShown_) {
                ++warnings_;
                writeDiagnostic(Severity::Warning, line_, bareText(text));
            }
        } else {
            ++warnings_;
            writeMessage(*messages_, text);
        }
    }
    // A warning line "<settings file>:<line>: warning: <text>" in every form, where the
    // run's diagnostics go.
    void warningAt(std::int32_t line, std::string_view text) {
        ++warnings_;
        writeDiagnostic(Severity::Warning, line, text);
    }
    // The failure of a run for its warnings (--strict): "zem: error: <text>" where
    // diagnostics are framed, else the line as it is where the warning lines went.
    template <class... A>
    void warningsVerdict(Message<A...> message, ArgFor<A>... args) {
        if (framesDiagnostics()) {
            runFailure(message, args...);
        } else if (diagnostics_ != nullptr) {
            diagnostics_->write(formatMessage(form_, message, args...));
            diagnostics_->flush();
        }
    }
    // -w: the message stream's warnings are not written where they are framed (the
    // Shift-JIS lines are part of the messages and stay).
    void setWarningsShown(bool shown) { warningsShown_ = shown; }
    // Where diagnostics are framed, the run's last line on the console is ended (a
    // progress line a failure cut short).
    void endConsoleLine() {
        if (framesDiagnostics() && !console_->atLineStart()) {
            console_->write("\n");
        }
    }
    // The warnings written so far, of either kind.
    std::int32_t warningCount() const { return warnings_; }

    // A reader's diagnostic, or a line that must reach standard output, on the console.
    template <class... A>
    void consoleSay(Message<A...> message, ArgFor<A>... args) {
        writeMessage(*console_, formatMessage(form_, message, args...));
    }
    void consoleWrite(std::string_view text) { console_->write(text); }

private:
    enum class Severity : std::uint8_t { Error, Warning };

    // A message's line on `out` (in English on a line of its own where it is one).
    void writeMessage(TextWriter& out, std::string_view text) const;
    // One framed failure or warning line, at settings line `line` (0: the run's own).
    void writeDiagnostic(Severity severity, std::int32_t line, std::string_view text);
    // A message's text inside a frame: without its line end, a lead "Error: " or
    // "Warning: " (the frame says it) or a last full stop.
    static std::string bareText(std::string_view text);

    TextWriter* console_;
    TextWriter* messages_;
    TextWriter* diagnostics_ = nullptr;
    std::string settingsPath_;
    std::int32_t line_ = 0;
    std::int32_t warnings_ = 0;
    bool warningsShown_ = true;
    bool sharedScreen_ = false;
    bool messagesLost_ = false;  // the error file failed: diagnostics go to standard error only
    std::int32_t verbosity_ = 1;
    MessageForm form_ = MessageForm::ShiftJis;
};

}  // namespace zem
