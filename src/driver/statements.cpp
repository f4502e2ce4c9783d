#include "driver/statements.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/image_line.hpp"
#include "driver/run_files.hpp"
#include "driver/run_state.hpp"
#include "palette/halftone_palette.hpp"
#include "platform/sjis.hpp"
#include "platform/sjis_messages.hpp"
#include "readers/bfnt_reader.hpp"
#include "readers/bmp_reader.hpp"

namespace zem {

namespace {

constexpr char kComment = ';';
constexpr char kGeometry = '%';
constexpr char kDirective = '*';
constexpr char kLabel = ':';
constexpr char kNoSymbolMark = '*';
constexpr std::size_t kShortestImageLine = 2;

// Index that marks transparent pixels of images dithered to the halftone palette.
constexpr std::int32_t kHalftoneTransparentIndex = 9;
constexpr std::int32_t kIndexedDepth = 8;
constexpr std::uint32_t kColorComponentMask = 0xFF;

constexpr char kBmpSuffix[] = ".bmp";
constexpr std::size_t kBmpSuffixLength = sizeof(kBmpSuffix) - 1;

constexpr char asciiUpper(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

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
        const char ch = letterCase == LetterCase::Any ? asciiUpper(peek()) : peek();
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
    CellGeometry& g = run.spec.geometry;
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
    run.spec.key.byColor = true;
    run.spec.key.color = {triple->blue, triple->green, triple->red, 0};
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
        run.messages->write(sjis::kAssignWithoutColor);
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
    if (run.verbosity == 1) {
        run.messages->print("\nZEM_%s %d RGB(%3d,%3d,%3d)", name.c_str(), index, triple->red, triple->green,
                            triple->blue);
    }
}

void directiveBitsPerPixel(RunState& run, Scanner& scan) {
    if (asciiUpper(scan.peek()) != 'P' || asciiUpper(scan.peekAt(1)) != 'P') {
        return;
    }
    scan.advance(2);
    std::uint32_t depth = 0;
    scan.readUnsigned(depth);
    switch (depth) {
        case 8:
            run.spec.bitsPerPixel = kIndexedDepth;
            break;
        case 16:
        case 24:
        case 32:
            run.spec.bitsPerPixel = static_cast<std::int32_t>(depth);
            run.spec.halftone = true;
            break;
        default:
            break;
    }
}

void directiveDiv(RunState& run, Scanner& scan) {
    scan.consumeLetters("iv", LetterCase::LowerOnly);
    std::uint32_t height = 0;
    scan.readUnsigned(height);
    run.spec.geometry.divHeight = height;
}

void directiveHalftone(RunState& run) {
    run.spec.halftone = true;
    run.spec.rawIndex = false;
    if (!installHalftonePalette(run.registry)) {
        run.messages->write(sjis::kHalftoneInstallFailed);
    }
}

void directiveOffset(RunState& run, Scanner& scan) {
    // The second "f" counts only after a first one.
    if (scan.consumeLetter('f', LetterCase::LowerOnly)) {
        scan.consumeLetter('f', LetterCase::LowerOnly);
    }
    scan.consumeLetters("set", LetterCase::LowerOnly);
    CellGeometry& g = run.spec.geometry;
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
    importPalette(run, scan.rest());
    run.spec.halftone = false;
    run.spec.rawIndex = false;
}

void directiveRawIndex(RunState& run) {
    run.spec.rawIndex = true;
    run.spec.halftone = false;
}

void directiveZoom(RunState& run, Scanner& scan) {
    scan.consumeLetters("OOM", LetterCase::Any);
    std::uint32_t zoom = 1;
    scan.readUnsigned(zoom);
    // The readers and the cutter need at least 1: "*Zoom 0" means no enlargement.
    run.spec.zoom = zoom == 0 ? 1 : zoom;
}

void directiveTransparentIndex(RunState& run, Scanner& scan) {
    std::int32_t index = kNoTransparentIndex;
    scan.readSigned(index);
    run.spec.key.byColor = false;
    run.spec.key.index = index;
}

void interpretDirective(RunState& run, std::string_view line) {
    Scanner scan(line, 1);
    const char selector = asciiUpper(scan.peek());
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
        run.symbols->writeLabel(name, run.patternTotal);
    }
    if (run.verbosity == 1) {
        run.messages->print("\nZEM_%s #%d", std::string(name).c_str(), run.patternTotal);
    }
}

// ---- image lines ------------------------------------------------------------------

// Loads a BMP image, writes its size lines and cuts it into patterns.
bool convertBmpImage(RunState& run, const std::string& symbolName) {
    const ImageSpec& spec = run.spec;
    TransparentKey readerKey = spec.key;
    std::optional<LoadedBitmap> bitmap =
        loadBmp(run, spec.path, spec.geometry, readerKey, spec.halftone, spec.zoom, spec.bitsPerPixel);
    if (!bitmap) {
        return false;
    }
    const TransparentKey cutterKey = keyForCutter(spec, readerKey);
    if (!spec.noSymbol && run.symbols) {
        const CellGeometry& g = spec.geometry;
        const auto imageWidth = static_cast<std::uint32_t>(bitmap->width());
        const auto imageHeight = static_cast<std::uint32_t>(bitmap->height());
        run.symbols->writeImageSize(symbolName, cellExtent(g.cellWidth, g.divisionsX, imageWidth),
                                    cellExtent(g.cellHeight, g.divisionsY, imageHeight));
    }
    const std::string displayName = imageDisplayName(spec.path);
    return cutBmp(run, *bitmap, spec.geometry, cutterKey, spec.halftone, spec.rawIndex, spec.bitsPerPixel, displayName);
}

bool interpretImageLine(RunState& run, std::string_view line) {
    ImageSpec& spec = run.spec;
    spec.noSymbol = !line.empty() && line.back() == kNoSymbolMark;
    if (spec.noSymbol) {
        line.remove_suffix(1);
    }
    spec.path = std::string(line);

    std::string symbolName;
    if (!spec.noSymbol) {
        symbolName = imageSymbolName(spec.path);
        if (run.symbols) {
            run.symbols->writeImageConstant(symbolName, run.patternTotal);
        }
        if (run.verbosity == 1) {
            run.messages->print("\nZEM_%s #%d", symbolName.c_str(), run.patternTotal);
        }
    } else if (run.verbosity == 1) {
        run.messages->print("\n#%d", run.patternTotal);
    }

    if (refuseRunFileAsImage(run, spec.path)) {
        return false;
    }
    const bool converted = isBmpPath(spec.path) ? convertBmpImage(run, symbolName) : convertBfnt(run, ImageSpec(spec));
    if (!converted) {
        return false;
    }
    // Offsets and the division height apply to one image line only.
    spec.geometry.offsetX = 0;
    spec.geometry.offsetY = 0;
    spec.geometry.divHeight = 0;
    return true;
}

}  // namespace

bool isBmpPath(std::string_view path) {
    if (path.size() < kBmpSuffixLength) {
        return false;
    }
    const std::string_view tail = path.substr(path.size() - kBmpSuffixLength);
    for (std::size_t i = 0; i < kBmpSuffixLength; ++i) {
        const char ch = tail[i];
        const char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        if (lower != kBmpSuffix[i]) {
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

TransparentKey keyForCutter(const ImageSpec& spec, const TransparentKey& readerKey) {
    // A depth above 8 bits converts whatever the flag says, so it decides as well:
    // after "*BPP 16" and "*R" the flag is clear but the image is still converted.
    if (!spec.halftone && spec.bitsPerPixel <= kIndexedDepth) {
        return spec.key;
    }
    TransparentKey key = spec.key;
    key.byColor = false;
    key.index = spec.bitsPerPixel <= kIndexedDepth ? kHalftoneTransparentIndex : readerKey.index;
    return key;
}

bool interpretLine(RunState& run, std::string_view line) {
    if (line.empty()) {
        return true;
    }
    switch (line.front()) {
        case kComment:
            return true;
        case kGeometry:
            interpretGeometry(run, line);
            return true;
        case kDirective:
            interpretDirective(run, line);
            return true;
        case kLabel:
            interpretLabel(run, line);
            return true;
        default:
            break;
    }
    if (line.size() < kShortestImageLine) {
        return true;
    }
    return interpretImageLine(run, line);
}

}  // namespace zem
