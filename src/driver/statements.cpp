/*
 * Sorts one trimmed settings line by its first character and carries it out on the shared
 * StatementContext. Lines with a statement mark fill a ParsedStatement while they are interpreted,
 * and the warning checks read it afterwards; other lines of two or more characters are image
 * paths. Geometry lines replace the current parameters, which later image lines hand to the
 * conversion. Labels and image constants take the pattern total as it stands at that moment, so an
 * image is announced before it is converted.
 */
#include "driver/statements.hpp"

#include <cstdint>
#include <string>

#include "driver/directives.hpp"
#include "driver/input_files.hpp"
#include "driver/settings_warnings.hpp"
#include "driver/statement_scanner.hpp"
#include "driver/symbol_file.hpp"
#include "messages/message_sink.hpp"
#include "platform/sjis.hpp"
#include "settings/image_params.hpp"

namespace zem {

namespace {

constexpr char kComment = ';';
constexpr char kGeometry = '%';
constexpr char kDirective = '*';
constexpr char kLabel = ':';
constexpr char kNoSymbolMark = '*';
constexpr std::size_t kShortestImageLine = 2;

// ---- "%" cell geometry --------------------------------------------------------

// One half of a geometry statement: "/n" (divisions) or "size[+gap]". The whole-image
// statement "%" alone has nothing to check.
void readGeometryHalf(Scanner& scan, ParsedStatement* parsed, std::uint32_t& divisions, std::uint32_t& cellSize,
                      std::uint32_t& gap) {
    if (scan.skipIf('/')) {
        const NumberRead count = scan.readUnsigned(divisions);
        if (parsed != nullptr) {
            parsed->number(count, true);
            parsed->size(count);
        }
        return;
    }
    // Without digits the target keeps the default interpretGeometry gave it. The read is recorded
    // twice because the two checks differ: number covers missing and wrapped digits, size the
    // 16-bit limit.
    const NumberRead size = scan.readUnsigned(cellSize);
    if (parsed != nullptr) {
        parsed->number(size, true);
        parsed->size(size);
    }
    if (scan.skipIf('+')) {
        const NumberRead gapRead = scan.readUnsigned(gap);
        if (parsed != nullptr) {
            parsed->number(gapRead, true);
        }
    }
}

void interpretGeometry(StatementContext& context, ParsedStatement& parsed) {
    const std::string_view line = parsed.line();
    // Must come before the reset below, which also drops the offsets and division height still
    // waiting for an image; this call warns about those.
    context.warnings.geometryResetsOneShots();
    CellGeometry& g = context.params.geometry;
    g = CellGeometry{};
    Scanner scan(line, 1);
    const bool wholeImage = line.size() == 1;
    // A lone "%" has no size to read, so it passes no record and gets no warning about a missing
    // number.
    readGeometryHalf(scan, wholeImage ? nullptr : &parsed, g.divisionsX, g.cellWidth, g.gapX);
    const char separator = scan.peek();
    if (!scan.atEnd() && (isBlank(separator) || separator == ',')) {
        scan.advance();
        readGeometryHalf(scan, &parsed, g.divisionsY, g.cellHeight, g.gapY);
    } else {
        // With one half only, height and vertical gap follow the first: "%32+2" gives 32 by 32
        // cells with a gap of 2 both ways. "%32+2,16" takes the other branch, so the height is 16
        // and gapY keeps its default. A division count is not carried over.
        g.cellHeight = g.cellWidth;
        g.gapY = g.gapX;
    }
    parsed.unread(scan);
}

// ---- ":" labels -----------------------------------------------------------------

void interpretLabel(StatementContext& context, std::string_view line) {
    // The coding is judged from the whole line, the name taken from the text after the colon.
    const ConstantName constant = constantName(line.substr(1), hostTextCoding(line));
    warnIfNameChanged(context.warnings, line.substr(1), constant);
    const std::string& name = constant.identifier;
    // The total so far is also the number of the next pattern, counting from 0: after 12 patterns
    // the label gets 12.
    const std::int32_t patternTotal = context.images.patternTotal();
    if (context.symbols != nullptr) {
        context.symbols->writeLabel(name, patternTotal);
    }
    if (context.messages.verbosity() == 1) {
        context.messages.say(msg::ProgressConstant, name.c_str(), patternTotal);
    }
}

// ---- image lines ------------------------------------------------------------------

// An image taken from the current folder instead of the settings file's (also when it
// failed: that may be why), and one that gave no pattern (unless a warning said why).
void warnAboutImage(StatementContext& context, std::string_view path, bool converted, std::int32_t patternsBefore,
                    std::int32_t warningsBefore) {
    SettingsWarnings& warnings = context.warnings;
    if (const std::string shadowed = context.inputs.takeShadowedPath(); !shadowed.empty()) {
        warnings.warn(msg::WarnImageShadowed, quotedForWarning(path).c_str(), quotedForWarning(shadowed).c_str());
    }
    if (!converted) {
        return;
    }
    // The image has taken the pending values, so a later "%" line must not report them as lost.
    // interpretImageLine clears the values themselves, also only after a successful conversion.
    warnings.imageUsedOneShots();
    if (context.images.patternTotal() == patternsBefore && warnings.count() == warningsBefore) {
        warnings.warn(msg::WarnNoPattern, quotedForWarning(path).c_str());
    }
}

// The image's pattern constant and its first progress line, before its reader runs.
void announceImage(StatementContext& context, std::string_view path, bool withSymbols) {
    // Read before the conversion adds patterns, so the constant is the number of the image's first
    // pattern.
    const std::int32_t patternTotal = context.images.patternTotal();
    if (withSymbols) {
        const ConstantName constant = imageConstantName(path);
        warnIfNameChanged(context.warnings, path, constant);
        const std::string& symbolName = constant.identifier;
        if (context.symbols != nullptr) {
            context.symbols->writeImageConstant(symbolName, patternTotal);
        }
        if (context.messages.verbosity() == 1) {
            context.messages.say(msg::ProgressConstant, symbolName.c_str(), patternTotal);
        }
    } else if (context.messages.verbosity() == 1) {
        context.messages.say(msg::ProgressNoSymbol, patternTotal);
    }
}

Status interpretImageLine(StatementContext& context, std::string_view line) {
    // A trailing "*" asks for no constants: "a.bmp*" converts "a.bmp" without them. The byte test
    // also holds for Shift-JIS paths, since "*" is 0x2A and trail bytes start at 0x40.
    const bool withSymbols = line.empty() || line.back() != kNoSymbolMark;
    if (!withSymbols) {
        line.remove_suffix(1);
    }
    announceImage(context, line, withSymbols);
    const std::int32_t patternsBefore = context.images.patternTotal();
    // Taken after announceImage, so a warning there about a changed name does not pass for the
    // reason why an image gave no pattern.
    const std::int32_t warningsBefore = context.warnings.count();
    Status converted = context.images.convert(line, context.params, withSymbols);
    warnAboutImage(context, line, converted.ok(), patternsBefore, warningsBefore);
    if (!converted) {
        return converted;
    }
    // Offsets and the division height apply to one image line only.
    context.params.geometry.offsetX = 0;
    context.params.geometry.offsetY = 0;
    context.params.geometry.divHeight = 0;
    return Status::success();
}

// A statement other than an image line; what its parse read goes to `parsed`.
Status interpretStatement(StatementContext& context, ParsedStatement& parsed) {
    switch (parsed.line().front()) {
        case kGeometry:
            interpretGeometry(context, parsed);
            return Status::success();
        case kDirective:
            return interpretDirective(context, parsed);
        case kLabel:
            interpretLabel(context, parsed.line());
            return Status::success();
        // Comment lines end here; they record nothing, so the checks find no items.
        default:
            return Status::success();
    }
}

bool isStatement(char first) {
    return first == kComment || first == kGeometry || first == kDirective || first == kLabel;
}

}  // namespace

Status interpretLine(StatementContext& context, std::string_view line) {
    if (line.empty()) {
        return Status::success();
    }
    if (isStatement(line.front())) {
        ParsedStatement parsed(line);
        // The status is held back so that the checks also run over a directive that failed. The
        // front character read inside is there because empty lines have already returned.
        Status status = interpretStatement(context, parsed);
        checkStatement(context.warnings, parsed);
        return status;
    }
    // A single character that is no statement mark is passed over without a message. The limit
    // also leaves at least one character of path once interpretImageLine removes a trailing "*".
    if (line.size() < kShortestImageLine) {
        return Status::success();
    }
    return interpretImageLine(context, line);
}

}  // namespace zem
