#include "platform/message_sink.hpp"

#include <cstdarg>
#include <string>

#include "platform/message_catalogue.hpp"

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

void MessageSink::say(MessageId id, ...) {
    std::va_list args;
    va_start(args, id);
    const std::string text = formatMessageList(form_, id, args);
    va_end(args);
    writeLine(*messages_, form_, text);
}

void MessageSink::sayHostFailure(MessageId id, const std::string& path, const std::string& reason, bool onConsole) {
    std::string line = formatMessage(form_, id, path.c_str());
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

void MessageSink::consoleSay(MessageId id, ...) {
    std::va_list args;
    va_start(args, id);
    const std::string text = formatMessageList(form_, id, args);
    va_end(args);
    writeLine(*console_, form_, text);
}

void MessageSink::report(const Status& status) {
    if (status.ok()) {
        return;
    }
    writeLine(*messages_, form_,
              failureLine(form_, status.message(), status.subject().c_str(), status.argument(0).c_str(),
                          status.argument(1).c_str()));
}

}  // namespace zem
