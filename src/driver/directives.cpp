#include "driver/directives.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/palette_import.hpp"
#include "driver/input_files.hpp"
#include "driver/run_files.hpp"
#include "driver/settings_warnings.hpp"
#include "driver/statements.hpp"
#include "driver/symbol_file.hpp"
#include "messages/message_sink.hpp"
#include "palette/color_registry.hpp"
#include "palette/halftone_palette.hpp"
#include "platform/sjis.hpp"
#include "settings/image_params.hpp"

namespace zem {

namespace {

// The directive's line, for the statements that quote it.
std::string_view lineOf(const DirectiveCall& call) {
    return call.parsed.line();
}

// "*Assign [index] [r,g,b] [name]": registers a color, and names it in the symbol file.
Status directiveAssign(DirectiveCall& call) {
    Scanner& scan = call.scan;
    StatementContext& context = call.context;
    scan.consumeLetters("SSIGN", LetterCase::Any);
    std::uint32_t wanted = 0;
    if (scan.peek() != '[') {
        const NumberRead index = scan.readUnsigned(wanted);
        call.parsed.number(index, false);
        call.parsed.paletteIndex(index);
        scan.skipBlanks();
    }
    const std::optional<TripleRead> read = scan.readColorTriple();
    if (!read) {
        context.messages.warning(msg::AssignWithoutColor);
        return Status::success();
    }
    call.parsed.color(*read);
    const ColorTriple& triple = read->color;
    // A wanted index outside 0..255 goes on as it is; the registry never addresses
    // its tables with one and answers it with the lowest free index.
    const int index = context.registry.registerColor(triple.red, triple.green, triple.blue, static_cast<int>(wanted));
    scan.skipBlanks();
    if (scan.atEnd()) {
        return Status::success();
    }
    const ConstantName constant = constantName(scan.rest(), hostTextCoding(lineOf(call)));
    warnIfNameChanged(context.warnings, scan.rest(), constant);
    const std::string& name = constant.identifier;
    if (context.symbols != nullptr) {
        context.symbols->writePaletteConstant(name, index, triple.red, triple.green, triple.blue);
    }
    if (context.messages.verbosity() == 1) {
        context.messages.say(msg::ProgressColor, name.c_str(), index, triple.red, triple.green, triple.blue);
    }
    return Status::success();
}

bool isSupportedDepth(std::uint32_t depth) {
    return depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// "*BPP n": 8 bits indexed, 16, 24 or 32 converted; any other depth changes nothing.
Status directiveBitsPerPixel(DirectiveCall& call) {
    Scanner& scan = call.scan;
    if (upperAsciiChar(scan.peek()) != 'P' || upperAsciiChar(scan.peekAt(1)) != 'P') {
        call.parsed.ignored();
        return Status::success();
    }
    scan.advance(2);
    std::uint32_t depth = 0;
    const NumberRead read = scan.readUnsigned(depth);
    call.parsed.number(read, true);
    if (read.found && !isSupportedDepth(depth)) {
        call.parsed.ignored();
    }
    call.parsed.unread(scan);
    ImageParams& params = call.context.params;
    if (depth == 8) {
        params.bitsPerPixel = kIndexedDepth;
    } else if (isSupportedDepth(depth)) {
        params.bitsPerPixel = static_cast<std::int32_t>(depth);
        params.halftone = true;
    }
    return Status::success();
}

// "*Div n": the division height of the next image line.
Status directiveDiv(DirectiveCall& call) {
    Scanner& scan = call.scan;
    scan.consumeLetters("iv", LetterCase::LowerOnly);
    std::uint32_t height = 0;
    const NumberRead read = scan.readUnsigned(height);
    call.parsed.number(read, true);
    call.parsed.size(read);
    call.parsed.unread(scan);
    call.context.warnings.noteOneShot(SettingsWarnings::OneShot::Div, lineOf(call), height != 0);
    call.context.params.geometry.divHeight = height;
    return Status::success();
}

// "*Halftone": converted images, dithered into the halftone palette.
Status directiveHalftone(DirectiveCall& call) {
    StatementContext& context = call.context;
    context.params.halftone = true;
    context.params.rawIndex = false;
    if (!installHalftonePalette(context.registry)) {
        context.messages.warning(msg::HalftoneInstallFailed);
    }
    return Status::success();
}

// "*Offset x[,y]": the pattern offsets of the next image line.
Status directiveOffset(DirectiveCall& call) {
    Scanner& scan = call.scan;
    // The second "f" counts only after a first one.
    if (scan.consumeLetter('f', LetterCase::LowerOnly)) {
        scan.consumeLetter('f', LetterCase::LowerOnly);
    }
    scan.consumeLetters("set", LetterCase::LowerOnly);
    CellGeometry& g = call.context.params.geometry;
    g.offsetX = 0;
    g.offsetY = 0;
    const NumberRead x = scan.readSigned(g.offsetX);
    scan.skipBlanks();
    scan.skipIf(',');
    const NumberRead y = scan.readSigned(g.offsetY);
    call.parsed.number(x, !y.found);
    call.parsed.number(y, false);
    call.parsed.offset(x);
    call.parsed.offset(y);
    call.parsed.unread(scan);
    call.context.warnings.noteOneShot(SettingsWarnings::OneShot::Offset, lineOf(call),
                                      g.offsetX != 0 || g.offsetY != 0);
    return Status::success();
}

// "*Palette file": the palette of an earlier archive. Fails when the file is one the
// run writes.
Status directivePalette(DirectiveCall& call) {
    Scanner& scan = call.scan;
    StatementContext& context = call.context;
    scan.consumeLetters("ALETTE", LetterCase::Any);
    scan.skipBlanks();
    const std::string_view path = scan.rest();
    if (Status refused = refuseRunFileAsPalette(context.files, path); !refused) {
        refused.about(path);
        return refused;
    }
    InputFile archive = context.inputs.openArchive(path);
    // The run goes on without the palette (the first build makes the archive it names),
    // but its colors may change: the import's line is a warning, which fails the run
    // under --strict.
    importPalette(context.registry, context.messages, archive, path);
    context.params.halftone = false;
    context.params.rawIndex = false;
    return Status::success();
}

// "*R": raw indices, stored as the image has them.
Status directiveRawIndex(DirectiveCall& call) {
    call.context.params.rawIndex = true;
    call.context.params.halftone = false;
    return Status::success();
}

// "*Zoom n": enlargement of the following images.
Status directiveZoom(DirectiveCall& call) {
    Scanner& scan = call.scan;
    scan.consumeLetters("OOM", LetterCase::Any);
    std::uint32_t zoom = 1;
    const NumberRead read = scan.readUnsigned(zoom);
    call.parsed.number(read, true);
    call.parsed.unread(scan);
    // The readers and the cutter need at least 1: "*Zoom 0" means no enlargement.
    call.context.params.zoom = zoomFactor(zoom);
    return Status::success();
}

// The lettered directives: the one place a directive is added.
constexpr std::array<Directive, 8> kDirectives{{
    {"Assign", true, directiveAssign},
    {"BPP", true, directiveBitsPerPixel},
    {"Div", true, directiveDiv},
    {"Halftone", false, directiveHalftone},
    {"Offset", true, directiveOffset},
    {"Palette", true, directivePalette},
    {"R", false, directiveRawIndex},
    {"Zoom", true, directiveZoom},
}};

// The letters right after the "*".
std::string_view directiveWord(std::string_view line) {
    std::size_t end = 1;
    while (end < line.size() && isAsciiLetter(line[end])) {
        ++end;
    }
    return line.substr(1, end - 1);
}

// "*[r,g,b]" or "*(r g b)": the transparent color.
void interpretColorKey(StatementContext& context, ParsedStatement& parsed, Scanner scan) {
    const std::optional<TripleRead> triple = scan.readColorTriple();
    if (!triple) {
        return;  // cannot happen: the selecting character is the bracket
    }
    parsed.color(*triple);
    parsed.unread(scan);
    context.params.key.byColor = true;
    context.params.key.color = {triple->color.blue, triple->color.green, triple->color.red, 0};
}

// "*n" (and any word no directive has): the transparent index.
void interpretTransparentIndex(StatementContext& context, ParsedStatement& parsed, Scanner scan) {
    const std::string_view line = parsed.line();
    std::int32_t index = kNoTransparentIndex;
    const NumberRead read = scan.readSigned(index);
    if (isAsciiLetter(line.size() > 1 ? line[1] : '\0')) {
        parsed.unknownWord(directiveWord(line), index);
    } else {
        parsed.number(read, false);
        parsed.unread(scan);
    }
    context.params.key.byColor = false;
    context.params.key.index = index;
}

// A word not written in full is taken for the directive of its first letter; after a
// directive without arguments the text is not read.
void noteDirectiveWord(ParsedStatement& parsed, const Directive& directive) {
    const std::string_view word = directiveWord(parsed.line());
    if (word != directive.word) {
        parsed.wordTakenFor(word, directive.word);
    }
    if (!directive.takesArguments) {
        parsed.unread(Scanner(parsed.line(), 1 + word.size()));
    }
}

}  // namespace

std::span<const Directive> directiveTable() {
    return kDirectives;
}

const Directive* findDirective(char letter) {
    const char selector = upperAsciiChar(letter);
    for (const Directive& directive : kDirectives) {
        if (directive.word.front() == selector) {
            return &directive;
        }
    }
    return nullptr;
}

Status interpretDirective(StatementContext& context, ParsedStatement& parsed) {
    const std::string_view line = parsed.line();
    Scanner scan(line, 1);
    if (scan.peek() == '[' || scan.peek() == '(') {
        interpretColorKey(context, parsed, scan);
        return Status::success();
    }
    const Directive* directive = findDirective(scan.peek());
    if (directive == nullptr) {
        interpretTransparentIndex(context, parsed, scan);
        return Status::success();
    }
    noteDirectiveWord(parsed, *directive);
    // The lettered directives go on after their selecting letter.
    DirectiveCall call{context, parsed, Scanner(line, 2)};
    return directive->interpret(call);
}

}  // namespace zem
