// Warnings about the settings file (-W, --warnings, --strict).
//
// The statement interpreter records what its parse of a statement read (ParsedStatement:
// every number, color and unread text, a directive word not written in full) and the
// checks of -W run over that record afterwards (checkStatement); the run reports
// values set back before use, an image without patterns, ... Each warning becomes one line
// "<settings file>:<line>: warning: <text>" on standard error, in the run's message
// form. Without -W nothing is written and nothing is looked at, so the outputs stay
// exactly the same either way.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/statement_scanner.hpp"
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
    // A *Palette archive whose palette was not taken over: the run's colors may change.
    void paletteNotTaken(std::string_view path);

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
        UnknownWord,
        PaletteNotTaken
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
