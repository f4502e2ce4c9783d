#include "driver/statements.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/palette_import.hpp"
#include "driver/image_line.hpp"
#include "driver/image_pipeline.hpp"
#include "driver/run_state.hpp"
#include "palette/fixed_colors.hpp"
#include "palette/halftone_palette.hpp"
#include "platform/sjis.hpp"

namespace zem {

namespace {

constexpr char kComment = ';';
constexpr char kGeometry = '%';
constexpr char kDirective = '*';
constexpr char kLabel = ':';
constexpr char kNoSymbolMark = '*';
constexpr std::size_t kShortestImageLine = 2;

constexpr std::uint32_t kColorComponentMask = 0xFF;

constexpr bool isBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

constexpr bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// A color triple as written: red, green, blue, each cut to its low 8 bits.
struct ColorTriple {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

enum class LetterCase { Any, LowerOnly };

// What reading a number found, for the warnings: whether there were digits, the
// digits as written, and whether they needed more than 32 bits (the value wrapped).
struct NumberRead {
    bool found = false;
    bool wrapped = false;
    std::string_view digits;
    std::int64_t value = 0;  // the number as written, with its sign; exact unless wrapped
};

// What reading a color triple found besides the color.
struct TripleRead {
    ColorTriple color;
    std::size_t numbersFound = 0;
    std::uint32_t largestValue = 0;  // the largest number as read (after any wrap)
    bool wrapped = false;
    std::string_view wrappedDigits;  // the digits of a number that wrapped
};

constexpr std::uint32_t kLargestColorValue = 255;
constexpr std::int64_t kSmallestStoredOffset = -32768;
constexpr std::int64_t kLargestStoredOffset = 32767;
constexpr std::uint32_t kLargestStoredSize = 65535;
constexpr std::uint32_t kLargestPaletteIndex = 255;
constexpr std::uint64_t kWrapLimit = std::uint64_t{1} << 32;

// Walks one statement line. Every rule consumes single-byte characters only, so the
// position never lands inside a double-byte character.
class Scanner {
public:
    Scanner(std::string_view text, std::size_t start) : text_(text), pos_(start) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    char peekAt(std::size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    void advance(std::size_t count = 1) { pos_ = pos_ + count < text_.size() ? pos_ + count : text_.size(); }
    std::string_view rest() const { return atEnd() ? std::string_view{} : text_.substr(pos_); }

    bool skipIf(char ch) {
        if (!atEnd() && peek() == ch) {
            advance();
            return true;
        }
        return false;
    }

    void skipBlanks() {
        while (!atEnd() && isBlank(peek())) {
            advance();
        }
    }

    // Blanks, then decimal digits accumulated in 32 bits with wrap-around. Without
    // digits the target keeps its value.
    NumberRead readUnsigned(std::uint32_t& target) {
        skipBlanks();
        return readDigits(target);
    }

    // Blanks, an optional sign (consumed even without digits after it), then digits.
    NumberRead readSigned(std::int32_t& target) {
        skipBlanks();
        bool negative = false;
        if (peek() == '+' || peek() == '-') {
            negative = peek() == '-';
            advance();
        }
        std::uint32_t magnitude = 0;
        NumberRead read = readDigits(magnitude);
        if (read.found) {
            target = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
            read.value = negative ? -read.value : read.value;
        }
        return read;
    }

    // Tests each letter against the current character and consumes it when it
    // matches; a letter that does not match is passed over. Returns the number of
    // letters consumed.
    std::size_t consumeLetters(std::string_view letters, LetterCase letterCase) {
        std::size_t consumed = 0;
        for (const char letter : letters) {
            if (consumeLetter(letter, letterCase)) {
                ++consumed;
            }
        }
        return consumed;
    }

    bool consumeLetter(char letter, LetterCase letterCase) {
        if (atEnd()) {
            return false;
        }
        const char ch = letterCase == LetterCase::Any ? upperAsciiChar(peek()) : peek();
        if (ch == letter) {
            advance();
            return true;
        }
        return false;
    }

    // "[" or "(" right here, then red, green, blue, each followed by optional blanks
    // and an optional separator; the closing bracket is optional and need not match.
    std::optional<TripleRead> readColorTriple() {
        if (peek() != '[' && peek() != '(') {
            return std::nullopt;
        }
        advance();
        std::array<std::uint32_t, 3> values{};
        TripleRead read;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const NumberRead number = readUnsigned(values[i]);
            read.numbersFound += number.found ? 1 : 0;
            if (number.wrapped) {
                read.wrapped = true;
                read.wrappedDigits = number.digits;
            }
            read.largestValue = std::max(read.largestValue, values[i]);
            skipBlanks();
            const bool last = i + 1 == values.size();
            if (!last) {
                skipIf(',');
            } else if (peek() == ']' || peek() == ')') {
                advance();
            }
        }
        read.color = ColorTriple{static_cast<std::uint8_t>(values[0] & kColorComponentMask),
                                 static_cast<std::uint8_t>(values[1] & kColorComponentMask),
                                 static_cast<std::uint8_t>(values[2] & kColorComponentMask)};
        return read;
    }

private:
    NumberRead readDigits(std::uint32_t& target) {
        NumberRead read;
        if (atEnd() || !isDigit(peek())) {
            return read;
        }
        const std::size_t start = pos_;
        std::uint32_t value = 0;
        std::uint64_t exact = 0;
        while (!atEnd() && isDigit(peek())) {
            const auto digit = static_cast<std::uint32_t>(peek() - '0');
            value = value * 10U + digit;
            exact = std::min(exact * 10U + digit, kWrapLimit);
            advance();
        }
        target = value;
        read.found = true;
        read.wrapped = exact >= kWrapLimit;
        read.digits = text_.substr(start, pos_ - start);
        read.value = static_cast<std::int64_t>(exact);
        return read;
    }

    std::string_view text_;
    std::size_t pos_;
};

// ---- warnings (-W) -------------------------------------------------------------

constexpr unsigned char kFirstPrintable = 0x20;

// Text as a warning quotes it: control characters (a lone CR) written as \xNN.
std::string quoted(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) < kFirstPrintable && ch != '\t') {
            out += formatText("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(ch)));
        } else {
            out += ch;
        }
    }
    return out;
}

// A number the statement needs that is not there, or that wrapped around.
void checkNumber(RunState& run, std::string_view line, const NumberRead& read, bool needed) {
    if (!run.warnings.enabled()) {
        return;
    }
    if (!read.found) {
        if (needed) {
            run.warnings.warn(msg::WarnNumberMissing, quoted(line).c_str());
        }
    } else if (read.wrapped) {
        run.warnings.warn(msg::WarnNumberWraps, quoted(line).c_str(), std::string(read.digits).c_str());
    }
}

// A size beyond the archive's 16-bit fields.
void checkSize(RunState& run, std::string_view line, const NumberRead& read) {
    if (read.found && !read.wrapped && read.value > kLargestStoredSize) {
        run.warnings.warn(msg::WarnSizeCut, quoted(line).c_str(), static_cast<unsigned>(read.value));
    }
}

// An offset beyond the archive's signed 16-bit fields.
void checkOffset(RunState& run, std::string_view line, const NumberRead& read) {
    if (read.found && !read.wrapped && (read.value < kSmallestStoredOffset || read.value > kLargestStoredOffset)) {
        run.warnings.warn(msg::WarnOffsetCut, quoted(line).c_str(), static_cast<int>(read.value));
    }
}

void checkTriple(RunState& run, std::string_view line, const TripleRead& read) {
    if (!run.warnings.enabled()) {
        return;
    }
    if (read.numbersFound < 3) {
        run.warnings.warn(msg::WarnColorIncomplete, quoted(line).c_str());
    }
    if (read.wrapped) {
        run.warnings.warn(msg::WarnNumberWraps, quoted(line).c_str(), std::string(read.wrappedDigits).c_str());
    } else if (read.largestValue > kLargestColorValue) {
        run.warnings.warn(msg::WarnColorCut, quoted(line).c_str(), read.largestValue);
    }
}

// Text after the statement's last argument, which nothing reads.
void checkNothingFollows(RunState& run, std::string_view line, Scanner scan) {
    if (!run.warnings.enabled()) {
        return;
    }
    scan.skipBlanks();
    if (!scan.atEnd()) {
        run.warnings.warn(msg::WarnTextIgnored, quoted(line).c_str(), quoted(scan.rest()).c_str());
    }
}

// ---- "%" cell geometry --------------------------------------------------------

struct GeometryHalfRead {
    NumberRead number;  // the size or the divisions
    bool gapMarked = false;
    NumberRead gap;
};

// One half of a geometry statement: "/n" (divisions) or "size[+gap]".
GeometryHalfRead readGeometryHalf(Scanner& scan, std::uint32_t& divisions, std::uint32_t& cellSize,
                                  std::uint32_t& gap) {
    GeometryHalfRead read;
    if (scan.skipIf('/')) {
        read.number = scan.readUnsigned(divisions);
        return read;
    }
    read.number = scan.readUnsigned(cellSize);
    if (scan.skipIf('+')) {
        read.gapMarked = true;
        read.gap = scan.readUnsigned(gap);
    }
    return read;
}

void checkGeometryHalf(RunState& run, std::string_view line, const GeometryHalfRead& half) {
    checkNumber(run, line, half.number, true);
    checkSize(run, line, half.number);
    if (half.gapMarked) {
        checkNumber(run, line, half.gap, true);
    }
}

void interpretGeometry(RunState& run, std::string_view line) {
    run.warnings.geometryResetsOneShots();
    CellGeometry& g = run.params.geometry;
    g = CellGeometry{};
    Scanner scan(line, 1);
    const GeometryHalfRead first = readGeometryHalf(scan, g.divisionsX, g.cellWidth, g.gapX);
    const bool wholeImage = line.size() == 1;
    if (!wholeImage) {
        checkGeometryHalf(run, line, first);
    }
    const char separator = scan.peek();
    if (!scan.atEnd() && (isBlank(separator) || separator == ',')) {
        scan.advance();
        checkGeometryHalf(run, line, readGeometryHalf(scan, g.divisionsY, g.cellHeight, g.gapY));
    } else {
        g.cellHeight = g.cellWidth;
        g.gapY = g.gapX;
    }
    checkNothingFollows(run, line, scan);
}

// ---- "*" directives ------------------------------------------------------------

void directiveColorKey(RunState& run, std::string_view line, Scanner& scan) {
    const std::optional<TripleRead> triple = scan.readColorTriple();
    if (!triple) {
        return;  // cannot happen: the selecting character is the bracket
    }
    checkTriple(run, line, *triple);
    checkNothingFollows(run, line, scan);
    run.params.key.byColor = true;
    run.params.key.color = {triple->color.blue, triple->color.green, triple->color.red, 0};
}

void checkAssignIndex(RunState& run, std::string_view line, const NumberRead& read) {
    checkNumber(run, line, read, false);
    if (read.found && !read.wrapped && read.value > kLargestPaletteIndex) {
        run.warnings.warn(msg::WarnIndexOutOfRange, quoted(line).c_str(), static_cast<unsigned>(read.value));
    }
}

void directiveAssign(RunState& run, std::string_view line, Scanner& scan) {
    scan.consumeLetters("SSIGN", LetterCase::Any);
    std::uint32_t wanted = 0;
    if (scan.peek() != '[') {
        checkAssignIndex(run, line, scan.readUnsigned(wanted));
        scan.skipBlanks();
    }
    const std::optional<TripleRead> read = scan.readColorTriple();
    if (!read) {
        run.messages.say(msg::AssignWithoutColor);
        return;
    }
    checkTriple(run, line, *read);
    const ColorTriple& triple = read->color;
    // A wanted index outside 0..255 goes on as it is; the registry never addresses
    // its tables with one and answers it with the lowest free index.
    const int index = run.registry.registerColor(triple.red, triple.green, triple.blue, static_cast<int>(wanted));
    scan.skipBlanks();
    if (scan.atEnd()) {
        return;
    }
    const std::string name = identifierSafe(upperAscii(scan.rest()));
    if (run.symbols) {
        run.symbols->writePaletteConstant(name, index, triple.red, triple.green, triple.blue);
    }
    if (run.messages.verbosity() == 1) {
        run.messages.say(msg::ProgressColor, name.c_str(), index, triple.red, triple.green, triple.blue);
    }
}

bool isSupportedDepth(std::uint32_t depth) {
    return depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

void directiveBitsPerPixel(RunState& run, std::string_view line, Scanner& scan) {
    if (upperAsciiChar(scan.peek()) != 'P' || upperAsciiChar(scan.peekAt(1)) != 'P') {
        run.warnings.warn(msg::WarnDirectiveIgnored, quoted(line).c_str());
        return;
    }
    scan.advance(2);
    std::uint32_t depth = 0;
    const NumberRead read = scan.readUnsigned(depth);
    checkNumber(run, line, read, true);
    if (read.found && !isSupportedDepth(depth)) {
        run.warnings.warn(msg::WarnDirectiveIgnored, quoted(line).c_str());
    }
    checkNothingFollows(run, line, scan);
    switch (depth) {
        case 8:
            run.params.bitsPerPixel = kIndexedDepth;
            break;
        case 16:
        case 24:
        case 32:
            run.params.bitsPerPixel = static_cast<std::int32_t>(depth);
            run.params.halftone = true;
            break;
        default:
            break;
    }
}

void directiveDiv(RunState& run, std::string_view line, Scanner& scan) {
    scan.consumeLetters("iv", LetterCase::LowerOnly);
    std::uint32_t height = 0;
    const NumberRead read = scan.readUnsigned(height);
    checkNumber(run, line, read, true);
    checkSize(run, line, read);
    checkNothingFollows(run, line, scan);
    run.warnings.noteOneShot(SettingsWarnings::OneShot::Div, line, height != 0);
    run.params.geometry.divHeight = height;
}

void directiveHalftone(RunState& run) {
    run.params.halftone = true;
    run.params.rawIndex = false;
    if (!installHalftonePalette(run.registry)) {
        run.messages.say(msg::HalftoneInstallFailed);
    }
}

void directiveOffset(RunState& run, std::string_view line, Scanner& scan) {
    // The second "f" counts only after a first one.
    if (scan.consumeLetter('f', LetterCase::LowerOnly)) {
        scan.consumeLetter('f', LetterCase::LowerOnly);
    }
    scan.consumeLetters("set", LetterCase::LowerOnly);
    CellGeometry& g = run.params.geometry;
    g.offsetX = 0;
    g.offsetY = 0;
    const NumberRead x = scan.readSigned(g.offsetX);
    scan.skipBlanks();
    scan.skipIf(',');
    const NumberRead y = scan.readSigned(g.offsetY);
    checkNumber(run, line, x, !y.found);
    checkNumber(run, line, y, false);
    checkOffset(run, line, x);
    checkOffset(run, line, y);
    checkNothingFollows(run, line, scan);
    run.warnings.noteOneShot(SettingsWarnings::OneShot::Offset, line, g.offsetX != 0 || g.offsetY != 0);
}

Status directivePalette(RunState& run, Scanner& scan) {
    scan.consumeLetters("ALETTE", LetterCase::Any);
    scan.skipBlanks();
    const std::string_view path = scan.rest();
    if (Status refused = refuseRunFileAsPalette(run, path); !refused) {
        refused.about(path);
        return refused;
    }
    InputFile archive = run.inputs.openArchive(path);
    // The run goes on without the palette (the first build makes the archive it names),
    // but its colors may change: a warning, which fails the run under --strict.
    if (importPalette(run.registry, run.messages, archive, path) == PaletteImport::NotTaken) {
        run.warnings.warn(msg::WarnPaletteNotTaken, std::string(path).c_str());
    }
    run.params.halftone = false;
    run.params.rawIndex = false;
    return Status::success();
}

void directiveRawIndex(RunState& run) {
    run.params.rawIndex = true;
    run.params.halftone = false;
}

void directiveZoom(RunState& run, std::string_view line, Scanner& scan) {
    scan.consumeLetters("OOM", LetterCase::Any);
    std::uint32_t zoom = 1;
    const NumberRead read = scan.readUnsigned(zoom);
    checkNumber(run, line, read, true);
    checkNothingFollows(run, line, scan);
    // The readers and the cutter need at least 1: "*Zoom 0" means no enlargement.
    run.params.zoom = zoom == 0 ? 1 : zoom;
}

constexpr bool isAsciiLetter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// The letters right after the "*".
// "*" and a directive word, as a warning names it.
std::string starredWord(std::string_view word) {
    std::string starred;
    starred.reserve(word.size() + 1);
    starred.push_back('*');
    starred.append(word);
    return starred;
}

std::string_view directiveWord(std::string_view line) {
    std::size_t end = 1;
    while (end < line.size() && isAsciiLetter(line[end])) {
        ++end;
    }
    return line.substr(1, end - 1);
}

void directiveTransparentIndex(RunState& run, std::string_view line, Scanner& scan) {
    std::int32_t index = kNoTransparentIndex;
    const NumberRead read = scan.readSigned(index);
    if (run.warnings.enabled() && isAsciiLetter(line.size() > 1 ? line[1] : '\0')) {
        const std::string word = starredWord(directiveWord(line));
        run.warnings.warn(msg::WarnUnknownDirective, word.c_str(), static_cast<int>(index));
    } else {
        checkNumber(run, line, read, false);
        checkNothingFollows(run, line, scan);
    }
    run.params.key.byColor = false;
    run.params.key.index = index;
}

// The full words of the lettered directives, as the manual writes them.
struct DirectiveWord {
    char selector;
    std::string_view word;
};
constexpr std::array<DirectiveWord, 8> kDirectiveWords = {{{'A', "Assign"},
                                                           {'B', "BPP"},
                                                           {'D', "Div"},
                                                           {'H', "Halftone"},
                                                           {'O', "Offset"},
                                                           {'P', "Palette"},
                                                           {'R', "R"},
                                                           {'Z', "Zoom"}}};

// A lettered directive whose word is not the full word: it is taken for the directive
// of its first letter. "*H" and "*R" take no arguments, so text after them is ignored.
void checkDirectiveWord(RunState& run, std::string_view line, char selector) {
    if (!run.warnings.enabled()) {
        return;
    }
    for (const DirectiveWord& known : kDirectiveWords) {
        if (known.selector != selector) {
            continue;
        }
        const std::string_view word = directiveWord(line);
        if (word != known.word) {
            const std::string written = starredWord(word);
            const std::string meant = starredWord(known.word);
            run.warnings.warn(msg::WarnWordTakenFor, written.c_str(), meant.c_str());
        }
        if (selector == 'H' || selector == 'R') {
            checkNothingFollows(run, line, Scanner(line, 1 + word.size()));
        }
    }
}

// A directive; only *Palette can fail (it refuses a file the run writes).
Status interpretDirective(RunState& run, std::string_view line) {
    Scanner scan(line, 1);
    const char selector = upperAsciiChar(scan.peek());
    if (selector == '[' || selector == '(') {
        directiveColorKey(run, line, scan);
        return Status::success();
    }
    checkDirectiveWord(run, line, selector);
    // The lettered directives go on after their selecting letter.
    Scanner afterLetter(line, 2);
    switch (selector) {
        case 'A':
            directiveAssign(run, line, afterLetter);
            break;
        case 'B':
            directiveBitsPerPixel(run, line, afterLetter);
            break;
        case 'D':
            directiveDiv(run, line, afterLetter);
            break;
        case 'H':
            directiveHalftone(run);
            break;
        case 'O':
            directiveOffset(run, line, afterLetter);
            break;
        case 'P':
            return directivePalette(run, afterLetter);
        case 'R':
            directiveRawIndex(run);
            break;
        case 'Z':
            directiveZoom(run, line, afterLetter);
            break;
        default:
            directiveTransparentIndex(run, line, scan);
            break;
    }
    return Status::success();
}

// ---- ":" labels -----------------------------------------------------------------

void interpretLabel(RunState& run, std::string_view line) {
    const std::string name = identifierSafe(upperAscii(line.substr(1)));
    if (run.symbols) {
        run.symbols->writeLabel(name, run.counters.patternTotal);
    }
    if (run.messages.verbosity() == 1) {
        run.messages.say(msg::ProgressConstant, name.c_str(), run.counters.patternTotal);
    }
}

// ---- image lines ------------------------------------------------------------------

// An image taken from the current folder instead of the settings file's (also when it
// failed: that may be why), and one that gave no pattern (unless a warning said why).
void warnAboutImage(RunState& run, std::string_view path, bool converted, std::int32_t patternsBefore,
                    std::int32_t warningsBefore) {
    if (const std::string shadowed = run.inputs.takeShadowedPath(); !shadowed.empty()) {
        run.warnings.warn(msg::WarnImageShadowed, quoted(path).c_str(), quoted(shadowed).c_str());
    }
    if (!converted) {
        return;
    }
    run.warnings.imageUsedOneShots();
    if (run.counters.patternTotal == patternsBefore && run.warnings.count() == warningsBefore) {
        run.warnings.warn(msg::WarnNoPattern, quoted(path).c_str());
    }
}

Status interpretImageLine(RunState& run, std::string_view line) {
    const bool withSymbols = line.empty() || line.back() != kNoSymbolMark;
    if (!withSymbols) {
        line.remove_suffix(1);
    }
    if (withSymbols) {
        const std::string symbolName = imageSymbolName(line);
        if (run.symbols) {
            run.symbols->writeImageConstant(symbolName, run.counters.patternTotal);
        }
        if (run.messages.verbosity() == 1) {
            run.messages.say(msg::ProgressConstant, symbolName.c_str(), run.counters.patternTotal);
        }
    } else if (run.messages.verbosity() == 1) {
        run.messages.say(msg::ProgressNoSymbol, run.counters.patternTotal);
    }
    const std::int32_t patternsBefore = run.counters.patternTotal;
    const std::int32_t warningsBefore = run.warnings.count();
    Status converted = convertImage(run, line, withSymbols);
    warnAboutImage(run, line, converted.ok(), patternsBefore, warningsBefore);
    if (!converted) {
        return converted;
    }
    // Offsets and the division height apply to one image line only.
    run.params.geometry.offsetX = 0;
    run.params.geometry.offsetY = 0;
    run.params.geometry.divHeight = 0;
    return Status::success();
}

}  // namespace

bool hasExtension(std::string_view path, std::string_view extension) {
    if (path.size() < extension.size()) {
        return false;
    }
    const std::string_view tail = path.substr(path.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (lowerAsciiChar(tail[i]) != lowerAsciiChar(extension[i])) {
            return false;
        }
    }
    return true;
}

std::string imageDisplayName(std::string_view path) {
    const std::size_t separator = findLastSeparator(path, "\\:");
    if (separator != std::string_view::npos) {
        path.remove_prefix(separator + 1);
    }
    const std::size_t dot = findLastSeparator(path, ".");
    if (dot != std::string_view::npos) {
        path = path.substr(0, dot);
    }
    return std::string(path);
}

std::uint32_t cellExtent(std::uint32_t cellSize, std::uint32_t divisions, std::uint32_t imageSize) {
    if (cellSize != 0) {
        return cellSize;
    }
    return divisions > 0 ? imageSize / divisions : imageSize;
}

TransparentKey keyForCutter(const ImageParams& params, const TransparentKey& decodedKey) {
    if (!params.halftone && params.bitsPerPixel <= kIndexedDepth) {
        return params.key;
    }
    TransparentKey key = params.key;
    key.byColor = false;
    key.index = params.bitsPerPixel <= kIndexedDepth ? kHalftoneTransparentIndex : decodedKey.index;
    return key;
}

Status interpretLine(RunState& run, std::string_view line) {
    if (line.empty()) {
        return Status::success();
    }
    switch (line.front()) {
        case kComment:
            return Status::success();
        case kGeometry:
            interpretGeometry(run, line);
            return Status::success();
        case kDirective:
            return interpretDirective(run, line);
        case kLabel:
            interpretLabel(run, line);
            return Status::success();
        default:
            break;
    }
    if (line.size() < kShortestImageLine) {
        return Status::success();
    }
    return interpretImageLine(run, line);
}

}  // namespace zem
