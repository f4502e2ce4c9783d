#include "platform/message_sink.hpp"

#include <cstdarg>
#include <string>

namespace zem {

void MessageSink::setForm(MessageForm form) {
    form_ = form;
    console_->setLineEnds(lineEndsFor(form));
    messages_->setLineEnds(lineEndsFor(form));
}

void MessageSink::say(MessageId id, ...) {
    std::va_list args;
    va_start(args, id);
    const std::string text = formatMessageList(form_, id, args);
    va_end(args);
    messages_->write(text);
}

void MessageSink::consoleSay(MessageId id, ...) {
    std::va_list args;
    va_start(args, id);
    const std::string text = formatMessageList(form_, id, args);
    va_end(args);
    console_->write(text);
}

void MessageSink::report(const Status& status) {
    if (status.ok()) {
        return;
    }
    messages_->write(failureLine(form_, status.message(), status.subject().c_str(), status.argument(0).c_str(),
                                 status.argument(1).c_str()));
}

}  // namespace zem
