#include "messages/message_sink.hpp"

#include <string>

#include "messages/message_catalogue.hpp"

namespace zem {

void MessageSink::setForm(MessageForm form) {
    form_ = form;
    console_->setLineEnds(lineEndsFor(form));
    messages_->setLineEnds(lineEndsFor(form));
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

void MessageSink::sayHostFailure(Message<const char*> message, const std::string& path, const std::string& reason,
                                 bool onConsole) {
    std::string line = formatMessage(form_, message, path.c_str());
    const bool withReason = !reason.empty() && !line.empty() && line.back() == '\n';
    if (withReason && form_ != MessageForm::ShiftJis) {
        line.insert(line.size() - 1, ": " + reason);
    }
    writeLine(onConsole ? *console_ : *messages_, form_, line);
    if (withReason && errors_ != nullptr) {
        errors_->write("zem: '" + path + "': " + reason + "\n");
        errors_->flush();
    }
}

void MessageSink::report(const Status& status) {
    if (status.ok()) {
        return;
    }
    writeLine(*messages_, form_, failureLine(form_, status));
}

}  // namespace zem
