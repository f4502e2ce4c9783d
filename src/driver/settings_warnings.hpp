// Warnings about the settings file (-W, --warnings, --strict).
//
// The statement interpreter reports what it meets while it parses (a directive word
// not written in full, a value that does not parse or wraps, values set back before
// use, an image without patterns, ...); each becomes one line
// "<settings file>:<line>: warning: <text>" on standard error, in the run's message
// form. Without -W nothing is written and nothing is looked at, so the outputs stay
// exactly the same either way.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "messages/message_catalogue.hpp"
#include "platform/text_writer.hpp"

namespace zem {

class SettingsWarnings {
public:
    // From now on warnings go to `out` in `form`, naming the settings file as typed.
    void enable(TextWriter& out, MessageForm form, std::string settingsPath);
    bool enabled() const { return out_ != nullptr; }

    // The line of the settings file the interpreter is at (from 1).
    void setLine(std::int32_t line) { line_ = line; }
    std::int32_t line() const { return line_; }

    // One warning at the current line, or at `line`.
    template <class... A>
    void warn(Message<A...> message, ArgFor<A>... args) {
        warnAt(line_, message, args...);
    }
    template <class... A>
    void warnAt(std::int32_t line, Message<A...> message, ArgFor<A>... args) {
        if (enabled()) {
            writeWarning(line, formatMessage(form_, message, args...));
        }
    }
    std::int32_t count() const { return count_; }
    // Under --strict: the line saying that the warnings fail the run.
    void reportStrictFailure();

    // *Offset and *Div values that apply to the next image only: remembered when set
    // (forgotten when set to 0), forgotten when an image uses them, warned about when
    // a "%" line sets them back.
    enum class OneShot : std::uint8_t { Offset, Div };
    void noteOneShot(OneShot kind, std::string_view statement, bool setsValues);
    void imageUsedOneShots();
    void geometryResetsOneShots();

private:
    void writeWarning(std::int32_t line, std::string_view text);

    TextWriter* out_ = nullptr;
    MessageForm form_ = MessageForm::ShiftJis;
    std::string settingsPath_;
    std::int32_t line_ = 0;
    std::int32_t count_ = 0;
    struct PendingOneShot {
        std::string statement;  // empty: nothing pending
        std::int32_t line = 0;
    };
    std::array<PendingOneShot, 2> oneShots_{};
};

}  // namespace zem
