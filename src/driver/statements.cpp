#include "driver/statements.hpp"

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
#include "platform/sjis_messages.hpp"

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
    void readUnsigned(std::uint32_t& target) {
        skipBlanks();
        readDigits(target);
    }

    // Blanks, an optional sign (consumed even without digits after it), then digits.
    void readSigned(std::int32_t& target) {
        skipBlanks();
        bool negative = false;
        if (peek() == '+' || peek() == '-') {
            negative = peek() == '-';
            advance();
        }
        std::uint32_t magnitude = 0;
        if (readDigits(magnitude)) {
            target = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
        }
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
    std::optional<ColorTriple> readColorTriple() {
        if (peek() != '[' && peek() != '(') {
            return std::nullopt;
        }
        advance();
        std::array<std::uint32_t, 3> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            readUnsigned(values[i]);
            skipBlanks();
            const bool last = i + 1 == values.size();
            if (!last) {
                skipIf(',');
            } else if (peek() == ']' || peek() == ')') {
                advance();
            }
        }
        return ColorTriple{static_cast<std::uint8_t>(values[0] & kColorComponentMask),
                           static_cast<std::uint8_t>(values[1] & kColorComponentMask),
                           static_cast<std::uint8_t>(values[2] & kColorComponentMask)};
    }

private:
    bool readDigits(std::uint32_t& target) {
        if (atEnd() || !isDigit(peek())) {
            return false;
        }
        std::uint32_t value = 0;
        while (!atEnd() && isDigit(peek())) {
            value = value * 10U + static_cast<std::uint32_t>(peek() - '0');
            advance();
        }
        target = value;
        return true;
    }

    std::string_view text_;
    std::size_t pos_;
};

// ---- "%" cell geometry --------------------------------------------------------

// One half of a geometry statement: "/n" (divisions) or "size[+gap]".
void readGeometryHalf(Scanner& scan, std::uint32_t& divisions, std::uint32_t& cellSize, std::uint32_t& gap) {
    if (scan.skipIf('/')) {
        scan.readUnsigned(divisions);
        return;
    }
    scan.readUnsigned(cellSize);
    if (scan.skipIf('+')) {
        scan.readUnsigned(gap);
    }
}

void interpretGeometry(RunState& run, std::string_view line) {
    CellGeometry& g = run.params.geometry;
    g = CellGeometry{};
    Scanner scan(line, 1);
    readGeometryHalf(scan, g.divisionsX, g.cellWidth, g.gapX);
    const char separator = scan.peek();
    if (!scan.atEnd() && (isBlank(separator) || separator == ',')) {
        scan.advance();
        readGeometryHalf(scan, g.divisionsY, g.cellHeight, g.gapY);
    } else {
        g.cellHeight = g.cellWidth;
        g.gapY = g.gapX;
    }
}

// ---- "*" directives ------------------------------------------------------------

void directiveColorKey(RunState& run, Scanner& scan) {
    const std::optional<ColorTriple> triple = scan.readColorTriple();
    if (!triple) {
        return;  // cannot happen: the selecting character is the bracket
    }
    run.params.key.byColor = true;
    run.params.key.color = {triple->blue, triple->green, triple->red, 0};
}

void directiveAssign(RunState& run, Scanner& scan) {
    scan.consumeLetters("SSIGN", LetterCase::Any);
    std::uint32_t wanted = 0;
    if (scan.peek() != '[') {
        scan.readUnsigned(wanted);
        scan.skipBlanks();
    }
    const std::optional<ColorTriple> triple = scan.readColorTriple();
    if (!triple) {
        run.messages.write(sjis::kAssignWithoutColor);
        return;
    }
    // A wanted index outside 0..255 goes on as it is; the registry never addresses
    // its tables with one and answers it with the lowest free index.
    const int index = run.registry.registerColor(triple->red, triple->green, triple->blue, static_cast<int>(wanted));
    scan.skipBlanks();
    if (scan.atEnd()) {
        return;
    }
    const std::string name = upperAscii(scan.rest());
    if (run.symbols) {
        run.symbols->writePaletteConstant(name, index, triple->red, triple->green, triple->blue);
    }
    if (run.messages.verbosity() == 1) {
        run.messages.print("\nZEM_%s %d RGB(%3d,%3d,%3d)", name.c_str(), index, triple->red, triple->green,
                           triple->blue);
    }
}

void directiveBitsPerPixel(RunState& run, Scanner& scan) {
    if (upperAsciiChar(scan.peek()) != 'P' || upperAsciiChar(scan.peekAt(1)) != 'P') {
        return;
    }
    scan.advance(2);
    std::uint32_t depth = 0;
    scan.readUnsigned(depth);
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

void directiveDiv(RunState& run, Scanner& scan) {
    scan.consumeLetters("iv", LetterCase::LowerOnly);
    std::uint32_t height = 0;
    scan.readUnsigned(height);
    run.params.geometry.divHeight = height;
}

void directiveHalftone(RunState& run) {
    run.params.halftone = true;
    run.params.rawIndex = false;
    if (!installHalftonePalette(run.registry)) {
        run.messages.write(sjis::kHalftoneInstallFailed);
    }
}

void directiveOffset(RunState& run, Scanner& scan) {
    // The second "f" counts only after a first one.
    if (scan.consumeLetter('f', LetterCase::LowerOnly)) {
        scan.consumeLetter('f', LetterCase::LowerOnly);
    }
    scan.consumeLetters("set", LetterCase::LowerOnly);
    CellGeometry& g = run.params.geometry;
    g.offsetX = 0;
    g.offsetY = 0;
    scan.readSigned(g.offsetX);
    scan.skipBlanks();
    scan.skipIf(',');
    scan.readSigned(g.offsetY);
}

void directivePalette(RunState& run, Scanner& scan) {
    scan.consumeLetters("ALETTE", LetterCase::Any);
    scan.skipBlanks();
    const std::string_view path = scan.rest();
    File archive = run.inputs.openArchive(path);
    importPalette(run.registry, run.messages, archive, path);
    run.params.halftone = false;
    run.params.rawIndex = false;
}

void directiveRawIndex(RunState& run) {
    run.params.rawIndex = true;
    run.params.halftone = false;
}

void directiveZoom(RunState& run, Scanner& scan) {
    scan.consumeLetters("OOM", LetterCase::Any);
    std::uint32_t zoom = 1;
    scan.readUnsigned(zoom);
    run.params.zoom = zoomFactor(zoom);
}

void directiveTransparentIndex(RunState& run, Scanner& scan) {
    std::int32_t index = kNoTransparentIndex;
    scan.readSigned(index);
    run.params.key.byColor = false;
    run.params.key.index = index;
}

void interpretDirective(RunState& run, std::string_view line) {
    Scanner scan(line, 1);
    const char selector = upperAsciiChar(scan.peek());
    if (selector == '[' || selector == '(') {
        directiveColorKey(run, scan);
        return;
    }
    // The lettered directives go on after their selecting letter.
    Scanner afterLetter(line, 2);
    switch (selector) {
        case 'A':
            directiveAssign(run, afterLetter);
            break;
        case 'B':
            directiveBitsPerPixel(run, afterLetter);
            break;
        case 'D':
            directiveDiv(run, afterLetter);
            break;
        case 'H':
            directiveHalftone(run);
            break;
        case 'O':
            directiveOffset(run, afterLetter);
            break;
        case 'P':
            directivePalette(run, afterLetter);
            break;
        case 'R':
            directiveRawIndex(run);
            break;
        case 'Z':
            directiveZoom(run, afterLetter);
            break;
        default:
            directiveTransparentIndex(run, scan);
            break;
    }
}

// ---- ":" labels -----------------------------------------------------------------

void interpretLabel(RunState& run, std::string_view line) {
    const std::string upper = upperAscii(line);
    const std::string_view name = std::string_view(upper).substr(1);
    if (run.symbols) {
        run.symbols->writeLabel(name, run.counters.patternTotal);
    }
    if (run.messages.verbosity() == 1) {
        run.messages.print("\nZEM_%s #%d", std::string(name).c_str(), run.counters.patternTotal);
    }
}

// ---- image lines ------------------------------------------------------------------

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
            run.messages.print("\nZEM_%s #%d", symbolName.c_str(), run.counters.patternTotal);
        }
    } else if (run.messages.verbosity() == 1) {
        run.messages.print("\n#%d", run.counters.patternTotal);
    }
    if (Status converted = convertImage(run, line, withSymbols); !converted) {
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
            interpretDirective(run, line);
            return Status::success();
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
