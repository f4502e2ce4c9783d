// The symbol file: a C header (.ZEH) or a Pascal unit (ZEM_<name>.pas) giving the
// archive's patterns, labels and named palette colors numbered constants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zem {

class TextWriter;

enum class SymbolLanguage { C, Pascal };

class SymbolFile {
public:
    SymbolFile(TextWriter& out, SymbolLanguage language, std::string baseName)
        : out_(out), language_(language), baseName_(std::move(baseName)) {}

    void writePrologue(std::string_view identification);
    void writeImageConstant(std::string_view name, std::int32_t patternTotal);
    void writeImageSize(std::string_view name, std::uint32_t width, std::uint32_t height);
    void writeLabel(std::string_view name, std::int32_t patternTotal);
    // A named range of an image's patterns: ZEM_<name> = its first pattern,
    // ZEM_<name>_COUNT = how many there are.
    void writePatternRange(std::string_view name, std::int32_t firstPattern, std::int32_t count);
    void writePaletteConstant(std::string_view name, int index, int red, int green, int blue);
    void writeEpilogue(std::int32_t patternTotal);
    // Closing lines of a run without patterns: no total, but a Pascal unit still
    // needs its implementation part to compile.
    void writeEmptyEpilogue();

private:
    TextWriter& out_;
    SymbolLanguage language_;
    std::string baseName_;
};

// Symbol name of an image: after the last "\", "/" or ":", up to the first ".",
// upper-cased, with every ASCII character that cannot stand in an identifier as "_";
// the whole path read as hostTextCoding decides.
std::string imageSymbolName(std::string_view path);

// Symbol name of a range of an image's patterns (an animation tag): the image's name,
// "_", and the range's name upper-cased with every ASCII character that cannot stand
// in an identifier as "_".
std::string rangeSymbolName(std::string_view imageName, std::string_view rangeName);

}  // namespace zem
