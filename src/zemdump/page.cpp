/*
 * Builds one HTML string for an archive, from top to bottom. composePage first sorts the constants
 * into lists by pattern and palette entry, then appends the head and totals, the groups of
 * pictures, the constants that fit nowhere and the palette. The writers share the growing page
 * string and the Pointers lists, which have to be filled before the groups are written. Names and
 * paths from outside go through escapeHtml on their way into the markup. A picture that can't be
 * drawn or encoded stops the work with false and leaves the page half written.
 */
#include "page.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>

#include "html_text.hpp"
#include "images.hpp"
#include "listing.hpp"
#include "text_parts.hpp"

namespace zemdump {

namespace {

constexpr std::uint32_t kSwatchWidth = 96;  // CSS pixels: a color, its index and a constant

// Constants by what they point at: a pattern, a palette entry, or nothing in this
// archive (a label after the last pattern, a symbol file of another run).
struct Pointers {
    // Indexed by pattern number. The pointers borrow from the symbol table's own vectors, so the
    // table must outlive this struct and must not grow meanwhile. Several constants may share a
    // number; they keep the order of the table.
    std::vector<std::vector<const PatternSymbol*>> patterns;
    std::vector<std::vector<const PaletteSymbol*>> palette;
    // Plain text, not yet escaped: writeUnplaced escapes it.
    std::vector<std::string> unplaced;  // "ZEM_END (pattern 26)"
};

Pointers pointersOf(const SymbolTable* symbols, std::uint32_t patternCount) {
    Pointers pointers;
    // Both lists get their full size even without a symbol table, so the writers can index them by
    // pattern or entry and just find empty lists.
    pointers.patterns.resize(patternCount);
    pointers.palette.resize(ZEM_PALETTE_ENTRIES);
    if (symbols == nullptr) {
        return pointers;
    }
    for (const PatternSymbol& symbol : symbols->patterns) {
        // With 26 patterns, numbered 0 to 25, a label holding 26 fails this test and is kept as
        // text instead of indexing past the list.
        if (symbol.pattern < patternCount) {
            pointers.patterns[symbol.pattern].push_back(&symbol);
        } else {
            // The strings from to_string live until the end of this statement, long enough for
            // joinParts to copy them through its string views.
            pointers.unplaced.push_back(joinParts({symbol.name, " (pattern ", std::to_string(symbol.pattern), ")"}));
        }
    }
    for (const PaletteSymbol& symbol : symbols->palette) {
        if (symbol.index < ZEM_PALETTE_ENTRIES) {
            pointers.palette[symbol.index].push_back(&symbol);
        } else {
            pointers.unplaced.push_back(joinParts({symbol.name, " (palette ", std::to_string(symbol.index), ")"}));
        }
    }
    return pointers;
}

// A 16-, 24- or 32-bit record carries its image's name on every pattern: one that
// repeats the name, depth and size of the deep record before it continues its image.
bool continuesImage(const ZemPatternInfo& previous, const ZemPatternInfo& info) {
    // The name is taken by its stored length, so no terminating zero byte is relied on.
    const std::string_view name(info.name, info.nameLength);
    // Two neighbouring images that agree in name, depth and size look like one here; an image
    // constant at the second one's first pattern still splits them in groupPatterns.
    return info.form == ZEM_FORM_DEEP && previous.form == ZEM_FORM_DEEP &&
           name == std::string_view(previous.name, previous.nameLength) && info.bitsPerPixel == previous.bitsPerPixel &&
           info.width == previous.width && info.height == previous.height;
}

std::string hexColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Room for the hash sign, six digits and the terminating zero. Each part is padded to two
    // digits, so 255, 128, 0 gives "#ff8000".
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", static_cast<unsigned>(red), static_cast<unsigned>(green),
                  static_cast<unsigned>(blue));
    return text.data();
}

std::string gray(std::uint8_t level) {
    return hexColor(level, level, level);
}

// The style sheet: sizes in CSS pixels and one line height, so the page lays out the
// same with any font; the checkerboard is the contact sheet's, behind every picture.
std::string styleSheet() {
    // A tile holds two squares each way, so each quarter of the gradient covers exactly one
    // square.
    const std::string tile = std::to_string(2 * kCheckerSquare);
    const std::string light = gray(kCheckerLight);
    const std::string dark = gray(kCheckerDark);
    return joinParts(
        {"body{margin:16px;background:#fff;color:#222;font:12px/16px sans-serif}\n"
         "h1{margin:0;font-size:16px;line-height:24px}\n"
         "h2{margin:16px 0 8px;font-size:14px;line-height:20px}\n"
         "p{margin:0}\n"
         ".patterns,.palette{display:flex;flex-wrap:wrap;gap:8px;align-items:flex-start}\n"
         "figure{margin:0}\n"
         "figcaption{overflow-wrap:anywhere}\n"
         // The conic gradient's quarters from the top right clockwise: the
         // top left square of each tile light, as on the contact sheet.
         "img{display:block;image-rendering:pixelated;background:conic-gradient(",
         dark, " 0 25%,", light, " 0 50%,", dark, " 0 75%,", light, " 0) 0 0/", tile, "px ", tile,
         "px}\n"
         ".kind{color:#777}\n"
         ".swatch{width:",
         std::to_string(kSwatchWidth),
         "px}\n"
         ".swatch span{display:inline-block;width:16px;height:16px;margin-right:4px;vertical-align:top;"
         "box-sizing:border-box;border:1px solid #888}\n"
         ".unused{color:#aaa}\n"});
}

std::string patternRange(const PatternGroup& group) {
    // The end is exclusive: first 3 and end 7 read "patterns 3 to 6", while first 3 and end 4 read
    // "pattern 3". An empty group would make end - 1 fall before first.
    assert(group.end > group.first);
    if (group.end - group.first == 1) {
        return joinParts({"pattern ", std::to_string(group.first)});
    }
    return joinParts({"patterns ", std::to_string(group.first), " to ", std::to_string(group.end - 1)});
}

std::string sizeText(const ZemPatternInfo& info) {
    // The result is already markup because of the entity, so it must not be escaped again.
    return joinParts({std::to_string(info.width), "&times;", std::to_string(info.height)});
}

// What a constant names, beside its name.
std::string kindText(const PatternSymbol& symbol) {
    switch (symbol.kind) {
        case SymbolKind::Image:
            return "image";
        case SymbolKind::Label:
            return "label";
        case SymbolKind::Tag:
            return joinParts({"tag of ", std::to_string(symbol.count)});
    }
    // Reached only if the kind holds a value outside the enumeration; the caption then shows no
    // kind.
    return {};
}

// The page's head and the lines at the top: verdict, totals, the symbol file.
void writeTop(std::string& page, const PageSource& source) {
    const PaletteSummary palette = summarisePalette(source.archive);
    // Escaped once here and used for both the title and the heading.
    const std::string title = escapeHtml(source.archivePath);
    appendParts(page, {"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>", title,
                       "</title>\n<style>\n", styleSheet(), "</style>\n</head>\n<body>\n"});
    appendParts(page, {"<h1>", title, "</h1>\n"});
    appendParts(page,
                {"<p class=\"verdict\">", escapeHtml(soundVerdict(source.archivePath, source.archive)), "</p>\n"});
    appendParts(page, {"<p class=\"totals\">", std::to_string(zemArchiveSize(source.archive)),
                       " bytes: ", std::to_string(zemPatternCount(source.archive)), " patterns in ",
                       std::to_string(recordBytes(source.archive)), " bytes of records; palette ",
                       std::to_string(palette.registered), " registered, ", std::to_string(palette.filled), " filled, ",
                       std::to_string(palette.unused), " unused</p>\n"});
    // Without a symbol table the top ends after the totals; the paragraph below is opened and
    // closed only past this point.
    if (source.symbols == nullptr) {
        return;
    }
    const SymbolTable& symbols = *source.symbols;
    appendParts(page, {"<p class=\"symbols\">constants from ", escapeHtml(source.symbolsPath), ": ",
                       std::to_string(symbols.patterns.size()), " of patterns, ",
                       std::to_string(symbols.palette.size()), " of palette entries"});
    // A file without a total gets no remark. A differing total is only reported: the constants are
    // still placed by their numbers.
    if (symbols.total && *symbols.total != zemPatternCount(source.archive)) {
        appendParts(page, {"; its total of ", std::to_string(*symbols.total), " patterns is not this archive's"});
    }
    page += "</p>\n";
}

// One pattern's box: the picture enlarged by the scale, its number, size and constants.
bool writePattern(std::string& page, const PageSource& source, std::uint32_t k,
                  const std::vector<const PatternSymbol*>& constants, std::string& error) {
    const ZemPatternInfo info = patternInfo(source.archive, k);
    // Widened to 64 bits before multiplying, so a large scale can't wrap the product. A pattern 16
    // wide at scale 4 becomes a 64 pixel picture in a box of the minimum 128; one 40 wide becomes
    // 160 in a box of 160.
    const std::uint64_t width = std::uint64_t{info.width} * source.scale;
    const std::uint64_t height = std::uint64_t{info.height} * source.scale;
    appendParts(page,
                {"<figure style=\"width:", std::to_string(std::max<std::uint64_t>(width, kMinimumBoxWidth)), "px\">"});
    // A pattern without area gets no picture, but keeps its box and caption so that the numbering
    // on the page has no holes.
    if (info.width > 0 && info.height > 0) {
        RgbaImage picture;
        std::vector<std::uint8_t> png;
        // The page's scale isn't passed on: the browser enlarges the picture through the width and
        // height below, with the style sheet's pixelated rendering. Encoding as not opaque keeps
        // the alpha channel, so the checkerboard shows through. Encoding runs only if composing
        // succeeded.
        if (!composePattern(source.archive, k, 1, picture, error) || !encodePng(picture, false, png, error)) {
            return false;
        }
        // Base64 text has no quotes or angle brackets, so it can stand in the attribute unescaped.
        appendParts(page, {"<img src=\"data:image/png;base64,", base64(png), "\" width=\"", std::to_string(width),
                           "\" height=\"", std::to_string(height), "\" alt=\"pattern ", std::to_string(k), "\">"});
    }
    appendParts(page, {"<figcaption><b>#", std::to_string(k), "</b> ", sizeText(info)});
    for (const PatternSymbol* constant : constants) {
        appendParts(page,
                    {"<br>", escapeHtml(constant->name), " <span class=\"kind\">", kindText(*constant), "</span>"});
    }
    page += "</figcaption></figure>\n";
    return true;
}

// A group's heading: the image's record name and the image constants at its start.
std::string groupHeading(const PatternGroup& group, const std::vector<const PatternSymbol*>& constants) {
    // The heading is built as markup: the names are escaped here and writeGroups appends the
    // result as it is.
    std::string heading =
        group.recordName.empty() ? std::string("(no name)") : joinParts({"\"", escapeHtml(group.recordName), "\""});
    appendParts(heading, {": ", patternRange(group)});
    for (const PatternSymbol* constant : constants) {
        // Labels and tags are left to the caption of their pattern, where image constants appear a
        // second time.
        if (constant->kind == SymbolKind::Image) {
            appendParts(heading, {", ", escapeHtml(constant->name)});
        }
    }
    return heading;
}

bool writeGroups(std::string& page, const PageSource& source, const Pointers& pointers, std::string& error) {
    for (const PatternGroup& group : groupPatterns(source.archive, source.symbols)) {
        // The group's first pattern indexes the list without a check, as the groups and the lists
        // are made from the same archive's pattern count.
        appendParts(page, {"<section class=\"image\">\n<h2>", groupHeading(group, pointers.patterns[group.first]),
                           "</h2>\n<div class=\"patterns\">\n"});
        for (std::uint32_t k = group.first; k < group.end; ++k) {
            if (!writePattern(page, source, k, pointers.patterns[k], error)) {
                // The section stays open here, so the page is of no use after a failure.
                return false;
            }
        }
        page += "</div>\n</section>\n";
    }
    return true;
}

void writeUnplaced(std::string& page, const Pointers& pointers) {
    if (pointers.unplaced.empty()) {
        return;
    }
    page += "<h2>Constants that point past this archive</h2>\n<p>";
    for (std::size_t i = 0; i < pointers.unplaced.size(); ++i) {
        // The separator goes before each item but the first.
        appendParts(page, {i == 0 ? "" : ", ", escapeHtml(pointers.unplaced[i])});
    }
    page += "</p>\n";
}

// The 256 palette entries as swatches with index and named constants, each of the
// class of its use (unused entries grayed).
void writePalette(std::string& page, const ZemArchive* archive, const Pointers& pointers) {
    page += "<h2>Palette</h2>\n<div class=\"palette\">\n";
    for (std::uint32_t i = 0; i < ZEM_PALETTE_ENTRIES; ++i) {
        ZemPaletteEntry entry{};
        // The index stays below the bound that pointersOf used to size the palette lists, so the
        // lookup further down fits too.
        zemPaletteEntry(archive, i, &entry);
        // The name of the entry's use becomes a second class beside "swatch", which is where the
        // style sheet's rule for unused entries takes hold.
        appendParts(page, {"<div class=\"swatch ", paletteUseName(paletteUse(i, entry)), "\"><span style=\"background:",
                           hexColor(entry.red, entry.green, entry.blue), "\"></span>", std::to_string(i)});
        for (const PaletteSymbol* constant : pointers.palette[i]) {
            appendParts(page, {"<br>", escapeHtml(constant->name)});
        }
        page += "</div>\n";
    }
    page += "</div>\n";
}

}  // namespace

std::vector<PatternGroup> groupPatterns(const ZemArchive* archive, const SymbolTable* symbols) {
    const std::uint32_t count = zemPatternCount(archive);
    // Marks the patterns where an image constant forces a new group, gathered first so that the
    // walk below needs no search and the table's order doesn't matter.
    std::vector<bool> starts(count, false);
    if (symbols != nullptr) {
        for (const PatternSymbol& symbol : symbols->patterns) {
            // Numbers past the last pattern are skipped, as they would index outside the marks.
            if (symbol.kind == SymbolKind::Image && symbol.pattern < count) {
                starts[symbol.pattern] = true;
            }
        }
    }
    std::vector<PatternGroup> groups;
    ZemPatternInfo previous{};
    for (std::uint32_t k = 0; k < count; ++k) {
        const ZemPatternInfo info = patternInfo(archive, k);
        // Pattern 0 opens a group whatever it carries, so groups.back() below is valid and the
        // blank previous record is never compared. A record without a name and without a mark
        // joins the running group. If deep records 0 to 3 repeat one name, depth and size and
        // record 4 has another name, the groups are 0 to 4 and 4 onward, ends exclusive.
        if (k == 0 || starts[k] || (info.hasName && !continuesImage(previous, info))) {
            groups.push_back({k, k, info.hasName ? std::string(info.name, info.nameLength) : std::string()});
        }
        // Moving the end with each pattern makes every group end where the next begins, so no
        // pattern is lost or shown twice.
        groups.back().end = k + 1;
        // Set for each record, also inside a group: the comparison is with the direct neighbour,
        // not with the group's first record.
        previous = info;
    }
    return groups;
}

bool composePage(const PageSource& source, std::string& page, std::string& error) {
    // Preconditions for the caller; the assertion is gone in builds with NDEBUG.
    assert(source.archive != nullptr && source.scale > 0);
    const Pointers pointers = pointersOf(source.symbols, zemPatternCount(source.archive));
    // Whatever the caller's string held before is dropped, as the writers only append.
    page.clear();
    writeTop(page, source);
    if (!writeGroups(page, source, pointers, error)) {
        return false;
    }
    writeUnplaced(page, pointers);
    writePalette(page, source.archive, pointers);
    page += "</body>\n</html>\n";
    return true;
}

}  // namespace zemdump
