/*
 * Turns what a statement's parse recorded into warnings, and remembers offset and division values
 * that no image has used yet. The interpreter appends items to a ParsedStatement while it reads;
 * checkStatement later walks them in that order, and checkItem picks the check by kind. One value
 * may be recorded twice, as a number and as a size, so the checks divide the work between them.
 * The pending one-shot values live in SettingsWarnings from one statement to the next.
 */
#include "driver/settings_warnings.hpp"

#include <string>

namespace zem {

void SettingsWarnings::noteOneShot(OneShot kind, std::string_view statement, bool setsValues) {
    if (!enabled()) {
        return;
    }
    // The enum value is the index, so oneShots_ needs a slot for a new enumerator. A later
    // statement of the same kind replaces the earlier one, and an empty text means nothing is
    // pending.
    PendingOneShot& pending = oneShots_[static_cast<std::size_t>(kind)];
    pending.statement = setsValues ? std::string(statement) : std::string();
    pending.line = line();
}

void SettingsWarnings::imageUsedOneShots() {
    for (PendingOneShot& pending : oneShots_) {
        pending.statement.clear();
    }
}

void SettingsWarnings::geometryResetsOneShots() {
    for (PendingOneShot& pending : oneShots_) {
        if (!pending.statement.empty()) {
            warnAt(pending.line, msg::WarnResetBeforeUse, pending.statement.c_str(), static_cast<int>(line()));
            pending.statement.clear();
        }
    }
}

}  // namespace zem

namespace zem {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr std::uint32_t kLargestColorValue = 255;
constexpr std::int64_t kSmallestStoredOffset = -32768;
constexpr std::int64_t kLargestStoredOffset = 32767;
constexpr std::uint32_t kLargestStoredSize = 65535;
constexpr std::uint32_t kLargestPaletteIndex = 255;

using Item = ParsedStatement::Item;
using Kind = ParsedStatement::Kind;

// A number the statement needs that is not there, or that wrapped around.
void checkNumber(SettingsWarnings& warnings, const std::string& line, const NumberRead& read, bool needed) {
    if (!read.found) {
        if (needed) {
            warnings.warn(msg::WarnNumberMissing, line.c_str());
        }
    } else if (read.wrapped) {
        // The digits are a view without a terminating null, hence the temporary string; it lives
        // until the call has returned.
        warnings.warn(msg::WarnNumberWraps, line.c_str(), std::string(read.digits).c_str());
    }
}

// A number read exactly, whatever its range.
bool exact(const NumberRead& read) {
    return read.found && !read.wrapped;
}

void checkRange(SettingsWarnings& warnings, const std::string& line, const Item& item) {
    const NumberRead& read = item.number;
    // Missing and wrapped numbers are left to checkNumber, when the same read is also recorded as
    // a number. A wrapped value is not the one written, so a range check on it would mean nothing.
    if (!exact(read)) {
        return;
    }
    if (item.kind == Kind::Size && read.value > kLargestStoredSize) {
        warnings.warn(msg::WarnSizeCut, line.c_str(), static_cast<unsigned>(read.value));
    } else if (item.kind == Kind::Offset && (read.value < kSmallestStoredOffset || read.value > kLargestStoredOffset)) {
        warnings.warn(msg::WarnOffsetCut, line.c_str(), static_cast<int>(read.value));
    } else if (item.kind == Kind::PaletteIndex && read.value > kLargestPaletteIndex) {
        warnings.warn(msg::WarnIndexOutOfRange, line.c_str(), static_cast<unsigned>(read.value));
    }
}

void checkColor(SettingsWarnings& warnings, const std::string& line, const TripleRead& read) {
    if (read.numbersFound < 3) {
        warnings.warn(msg::WarnColorIncomplete, line.c_str());
    }
    // A wrapped number takes the place of the range warning, but an incomplete triple is reported
    // besides either. For (300,0,0) the largest value 300 exceeds 255, and red keeps only its low
    // 8 bits, 44.
    if (read.wrapped) {
        warnings.warn(msg::WarnNumberWraps, line.c_str(), std::string(read.wrappedDigits).c_str());
    } else if (read.largestValue > kLargestColorValue) {
        warnings.warn(msg::WarnColorCut, line.c_str(), read.largestValue);
    }
}

// "*" and a directive word, as a warning names it.
std::string starred(std::string_view word) {
    std::string text;
    text.reserve(word.size() + 1);
    text.push_back('*');
    text.append(word);
    return text;
}

void checkItem(SettingsWarnings& warnings, const std::string& line, const Item& item) {
    switch (item.kind) {
        case Kind::Number:
        case Kind::NeededNumber:
            checkNumber(warnings, line, item.number, item.kind == Kind::NeededNumber);
            break;
        case Kind::Size:
        case Kind::Offset:
        case Kind::PaletteIndex:
            checkRange(warnings, line, item);
            break;
        case Kind::Color:
            checkColor(warnings, line, item.triple);
            break;
        case Kind::Unread:
            if (!item.text.empty()) {
                warnings.warn(msg::WarnTextIgnored, line.c_str(), quotedForWarning(item.text).c_str());
            }
            break;
        case Kind::Ignored:
            warnings.warn(msg::WarnDirectiveIgnored, line.c_str());
            break;
        case Kind::WordTakenFor:
            warnings.warn(msg::WarnWordTakenFor, starred(item.text).c_str(), starred(item.meant).c_str());
            break;
        case Kind::UnknownWord:
            warnings.warn(msg::WarnUnknownDirective, starred(item.text).c_str(), static_cast<int>(item.index));
            break;
    }
}

}  // namespace

void ParsedStatement::number(const NumberRead& read, bool needed) {
    // Item is filled by position here and in the methods below: kind, number, triple, text, meant,
    // index. A field added in between shifts these lists.
    items_.push_back(Item{needed ? Kind::NeededNumber : Kind::Number, read, {}, {}, {}, 0});
}

void ParsedStatement::size(const NumberRead& read) {
    items_.push_back(Item{Kind::Size, read, {}, {}, {}, 0});
}

void ParsedStatement::offset(const NumberRead& read) {
    items_.push_back(Item{Kind::Offset, read, {}, {}, {}, 0});
}

void ParsedStatement::paletteIndex(const NumberRead& read) {
    items_.push_back(Item{Kind::PaletteIndex, read, {}, {}, {}, 0});
}

void ParsedStatement::color(const TripleRead& read) {
    items_.push_back(Item{Kind::Color, {}, read, {}, {}, 0});
}

void ParsedStatement::unread(Scanner scan) {
    // The scanner is a copy, so the caller's position does not move. The item keeps a view into
    // the scanned text, which must outlive it; an empty rest is recorded too, and checkItem passes
    // over it.
    scan.skipBlanks();
    items_.push_back(Item{Kind::Unread, {}, {}, scan.rest(), {}, 0});
}

void ParsedStatement::ignored() {
    items_.push_back(Item{Kind::Ignored, {}, {}, {}, {}, 0});
}

void ParsedStatement::wordTakenFor(std::string_view written, std::string_view meant) {
    items_.push_back(Item{Kind::WordTakenFor, {}, {}, written, meant, 0});
}

void ParsedStatement::unknownWord(std::string_view written, std::int32_t index) {
    items_.push_back(Item{Kind::UnknownWord, {}, {}, written, {}, index});
}

void checkStatement(SettingsWarnings& warnings, const ParsedStatement& statement) {
    if (!warnings.enabled()) {
        return;
    }
    const std::string line = quotedForWarning(statement.line());
    for (const Item& item : statement.items()) {
        checkItem(warnings, line, item);
    }
}

std::string quotedForWarning(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative, and without the cast double-byte
        // text would be escaped as control characters. A carriage return becomes \x0D; a tab stays
        // as it is.
        if (static_cast<unsigned char>(ch) < kFirstPrintable && ch != '\t') {
            out += formatText("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(ch)));
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace zem
