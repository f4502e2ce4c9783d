#include "platform/message_sink.hpp"

#include <cstdarg>
#include <string>

namespace zem {

namespace {
constexpr std::string_view kFailureLead = "  ";
constexpr std::string_view kFailureTail = "  Abort.\n";
}  // namespace

void MessageSink::print(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = formatList(format, args);
    va_end(args);
    messages_->write(text);
}

void MessageSink::consolePrint(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = formatList(format, args);
    va_end(args);
    console_->write(text);
}

void MessageSink::report(const Status& status) {
    switch (status.form()) {
        case Status::Form::none:
            return;
        case Status::Form::framed:
            messages_->write(kFailureLead);
            messages_->write(status.text());
            messages_->write(kFailureTail);
            return;
        case Status::Form::plain:
            messages_->write(status.text());
            return;
    }
}

}  // namespace zem
