// The symbol file zem writes beside an archive, read back: which constants name which
// patterns and which palette entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zemdump {

// What a constant that holds a pattern number names: the first pattern of an image,
// a label (the next pattern to come) or a tag (the first pattern of a range of them).
enum class SymbolKind { Image, Label, Tag };

struct PatternSymbol {
    std::string name;  // the whole constant name as written ("ZEM_HERO"), bytes as stored
    std::uint32_t pattern = 0;
    SymbolKind kind = SymbolKind::Image;
    std::uint32_t count = 0;  // a tag's pattern count (its _COUNT constant); 0 for the others
};

struct PaletteSymbol {
    std::string name;  // "ZEM_ORANGE"
    std::uint32_t index = 0;
};

// A symbol file's constants in the order of the file.
struct SymbolTable {
    std::vector<PatternSymbol> patterns;
    std::vector<PaletteSymbol> palette;
    std::optional<std::uint32_t> total;  // the pattern total, when the file has one
};

// Reads the text of a C header or a Pascal unit as zem writes them (lines ending in
// CR LF or LF). Constants are told apart by the file's own structure: the pattern
// number form of the C header, the width and height lines that follow an image
// constant, the count that follows a tag, the empty lines around a label, the palette
// comment. False with `error` naming the line that fits no form.
bool parseSymbolFile(std::string_view text, SymbolTable& table, std::string& error);

// Reads and parses the symbol file at `path`, a regular file of at most `maxBytes`.
bool readSymbolFile(const std::string& path, std::uint64_t maxBytes, SymbolTable& table, std::string& error);

}  // namespace zemdump
