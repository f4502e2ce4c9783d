#include "messages/message_sink.hpp"

#include <string>

#include "messages/message_catalogue.hpp"

namespace zem {

void MessageSink::setForm(MessageForm form) {
    form_ = form;
    console_->setLineEnds(lineEndsFor(form));
    messages_->setLineEnds(lineEndsFor(form));
    if (diagnostics_ != nullptr) {
        diagnostics_->setLineEnds(lineEndsFor(form));
    }
}

namespace {

// In English a line of its own (a warning, an error, a failure) starts on a line of its
// own, also after a progress line that is still open; the Japanese forms keep the
// layout zem has always written.
void writeLine(TextWriter& out, MessageForm form, std::string_view text) {
    const bool ownLine = !text.empty() && text.back() == '\n' && text.front() != '\n';
    if (form == MessageForm::English && ownLine && !out.atLineStart()) {
        out.write("\n");
    }
    out.write(text);
}

}  // namespace

void MessageSink::writeMessage(TextWriter& out, std::string_view text) const {
    writeLine(out, form_, text);
}

std::string MessageSink::bareText(std::string_view text) {
    while (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    // The leads in English and, in the UTF-8 form, "エラー: ".
    for (const std::string_view lead :
         {"Error: ", "error: ", "Warning: ", "warning: ", "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC: "}) {
        if (text.starts_with(lead)) {
            text.remove_prefix(lead.size());
            break;
        }
    }
    if (text.ends_with('.') && !text.ends_with("..")) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

void MessageSink::writeDiagnostic(Severity severity, std::int32_t line, std::string_view text) {
    const bool error = severity == Severity::Error;
    std::string full = line > 0 && !settingsPath_.empty()
                           ? formatMessage(form_, error ? msg::ErrorLead : msg::WarningLead, settingsPath_.c_str(),
                                           static_cast<int>(line))
                           : formatMessage(form_, error ? msg::RunErrorLead : msg::RunWarningLead);
    full.append(text).append("\n");
    if (diagnostics_ == nullptr) {
        writeLine(*messages_, form_, full);
        return;
    }
    // A progress line still open on the console ends first, so that a terminal showing
    // both streams shows the diagnostic on a line of its own.
    if (framesDiagnostics() && sharedScreen_ && !console_->atLineStart()) {
        console_->write("\n");
    }
    console_->flush();
    diagnostics_->write(full);
    diagnostics_->flush();
    if (framesDiagnostics() && redirected() && !messagesLost_) {
        writeLine(*messages_, form_, full);
    }
}

void MessageSink::sayHostFailure(Message<const char*> message, const std::string& path, const std::string& reason,
                                 bool onConsole) {
    std::string line = formatMessage(form_, message, path.c_str());
    if (framesDiagnostics()) {
        std::string text = bareText(line);
        if (!reason.empty()) {
            text.append(": ").append(reason);
        }
        messagesLost_ = messagesLost_ || onConsole;
        writeDiagnostic(Severity::Error, 0, text);
        return;
    }
    writeLine(onConsole ? *console_ : *messages_, form_, line);
    if (!reason.empty() && diagnostics_ != nullptr) {
        diagnostics_->write("zem: '" + path + "': " + reason + "\n");
        diagnostics_->flush();
    }
}

void MessageSink::report(const Status& status) {
    if (status.ok()) {
        return;
    }
    if (!framesDiagnostics()) {
        writeLine(*messages_, form_, failureLine(form_, status));
        return;
    }
    std::string text = status.subject();
    if (!text.empty()) {
        text.append(": ");
    }
    text.append(bareText(statusText(form_, status)));
    if (!status.reason().empty()) {
        text.append(": ").append(status.reason());
    }
    writeDiagnostic(Severity::Error, line_, text);
}

}  // namespace zem
