// Warnings about the settings file (-W, --warnings, --strict).
//
// The statement interpreter records what its parse of a statement read (ParsedStatement:
// every number, color and unread text, a directive word not written in full) and the
// checks run over that record afterwards (checkStatement); the run reports values set
// back before use, an image without patterns, ... Each warning becomes one line
// "<settings file>:<line>: warning: <text>" on standard error, in the run's message
// form (messages/message_sink.hpp). Warnings are on unless -w turns them off; disabled,
// nothing is written and nothing is looked at. The outputs are the same either way.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/statement_scanner.hpp"
#include "messages/message_catalogue.hpp"
#include "messages/message_sink.hpp"
#include "platform/text_writer.hpp"

namespace zem {

class SettingsWarnings {
public:
    // From now on warnings are written through `messages`, which names the settings
    // file and knows the line the interpreter is at.
    void enable(MessageSink& messages) { messages_ = &messages; }
    bool enabled() const { return messages_ != nullptr; }

    // The line of the settings file the interpreter is at (from 1; 0 when disabled).
    std::int32_t line() const { return enabled() ? messages_->line() : 0; }

    // One warning at the current line, or at `line`.
    template <class... A>
    void warn(Message<A...> message, ArgFor<A>... args) {
        warnAt(line(), message, args...);
    }
    template <class... A>
    void warnAt(std::int32_t line, Message<A...> message, ArgFor<A>... args) {
        if (enabled()) {
            messages_->warningAt(line, formatMessage(messages_->form(), message, args...));
        }
    }

    // The warnings written so far (settings warnings and the message stream's).
    std::int32_t count() const { return enabled() ? messages_->warningCount() : 0; }

    // *Offset and *Div values that apply to the next image only: remembered when set
    // (forgotten when set to 0), forgotten when an image uses them, warned about when
    // a "%" line sets them back.
    enum class OneShot : std::uint8_t { Offset, Div };
    void noteOneShot(OneShot kind, std::string_view statement, bool setsValues);
    void imageUsedOneShots();
    void geometryResetsOneShots();

private:
    MessageSink* messages_ = nullptr;
    struct PendingOneShot {
        std::string statement;  // empty: nothing pending
        std::int32_t line = 0;
    };
    std::array<PendingOneShot, 2> oneShots_{};
};

// What the parse of one statement read that -W checks, in the order it was read.
class ParsedStatement {
public:
    explicit ParsedStatement(std::string_view line) : line_(line) {}

    // A number: warned when it wrapped, or when it is `needed` and missing.
    void number(const NumberRead& read, bool needed);
    // A value stored in the archive's 16-bit sizes, signed 16-bit offsets, or an index
    // of the 256-color palette: warned when it does not fit.
    void size(const NumberRead& read);
    void offset(const NumberRead& read);
    void paletteIndex(const NumberRead& read);
    // A color triple: warned when incomplete, wrapped or above 255.
    void color(const TripleRead& read);
    // The text after the statement's last argument (from `scan`, blanks first), which
    // nothing reads.
    void unread(Scanner scan);
    // A directive that does nothing as written.
    void ignored();
    // A lettered directive word not written in full, taken for the directive `meant`.
    void wordTakenFor(std::string_view written, std::string_view meant);
    // A word that names no directive, taken for the transparent index `index`.
    void unknownWord(std::string_view written, std::int32_t index);

    std::string_view line() const { return line_; }

    enum class Kind : std::uint8_t {
        Number,
        NeededNumber,
        Size,
        Offset,
        PaletteIndex,
        Color,
        Unread,
        Ignored,
        WordTakenFor,
        UnknownWord
    };
    struct Item {
        Kind kind = Kind::Number;
        NumberRead number;
        TripleRead triple;
        std::string_view text;   // the unread text, the word as written, or the palette's path
        std::string_view meant;  // the directive word a written word is taken for
        std::int32_t index = 0;  // the transparent index an unknown word is taken for
    };
    const std::vector<Item>& items() const { return items_; }

private:
    std::string_view line_;
    std::vector<Item> items_;
};

// The checks of -W over what a statement's parse read; nothing when disabled.
void checkStatement(SettingsWarnings& warnings, const ParsedStatement& statement);

// Text as a warning quotes it: control characters (a lone CR) written as \xNN.
std::string quotedForWarning(std::string_view text);

}  // namespace zem
