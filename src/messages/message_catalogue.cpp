/*
 * Looks up a message's text and kind by id and formats it in the chosen form. The id is used
 * directly as an index, so the text tables and the kind table must all follow the order of
 * MessageId. A failed Status goes through failureLine: statusText fills in its arguments, then
 * frameFailure adds the wording around them.
 */
#include "messages/message_catalogue.hpp"

#include <cstdarg>

namespace zem {

namespace {

constexpr std::string_view kFailureLead = "  ";
constexpr std::string_view kFailureTail = "  Abort.\n";
constexpr std::string_view kSubjectSeparator = ": ";

const MessageTable& tableFor(MessageForm form) {
    switch (form) {
        case MessageForm::Utf8:
            return kUtf8Texts;
        case MessageForm::English:
            return kEnglishTexts;
        case MessageForm::ShiftJis:
            // Leaves the switch for the return below, which also serves a value outside the
            // enumerators.
            break;
    }
    return kShiftJisTexts;
}

}  // namespace

std::optional<MessageForm> parseMessageForm(std::string_view name) {
    if (name == kShiftJisFormName) {
        return MessageForm::ShiftJis;
    }
    if (name == kUtf8FormName) {
        return MessageForm::Utf8;
    }
    if (name == kEnglishFormName) {
        return MessageForm::English;
    }
    return std::nullopt;
}

LineEnds lineEndsFor(MessageForm form) {
    return form == MessageForm::ShiftJis ? LineEnds::CrLf : LineEnds::Lf;
}

std::string_view messageText(MessageId id, MessageForm form) {
    return tableFor(form)[static_cast<std::size_t>(id)];
}

MessageKind messageKind(MessageId id) {
    return kMessageKinds[static_cast<std::size_t>(id)];
}

// The compiler can't match the variadic arguments to the text, so the caller must, and one id
// needs the same conversions in each form.
std::string formatUnchecked(MessageForm form, MessageId id, ...) {
    std::va_list args;
    va_start(args, id);
    std::string text = formatList(tableFor(form)[static_cast<std::size_t>(id)], args);
    va_end(args);
    return text;
}

std::string statusText(MessageForm form, const Status& status) {
    // Status::failure takes only messages of at most two "%s" conversions.
    return formatUnchecked(form, status.message(), status.argument(0).c_str(), status.argument(1).c_str());
}

std::string frameFailure(MessageForm form, MessageId id, std::string_view subject, std::string text) {
    if (form == MessageForm::English) {
        std::string line(subject);
        line.append(kSubjectSeparator).append(text);
        // The separator keeps `line` from being empty here, so back() is valid even when subject
        // and text are empty.
        if (line.back() != '\n') {
            line.push_back('\n');
        }
        return line;
    }
    if (messageKind(id) == MessageKind::PlainFailure) {
        return text;
    }
    std::string line(kFailureLead);
    line.append(text).append(kFailureTail);
    return line;
}

std::string failureLine(MessageForm form, const Status& status) {
    return frameFailure(form, status.message(), status.subject(), statusText(form, status));
}

}  // namespace zem
