// The symbol file: a C header (.ZEH) or a Pascal unit (ZEM_<name>.pas) giving the
// archive's patterns, labels and named palette colors numbered constants.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "platform/sjis.hpp"

namespace zem {

class SettingsWarnings;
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

    // From now on a constant defined twice (or named like one of the file's own) is a
    // warning at the line that defines it again, naming the line of the first.
    void watchNames(SettingsWarnings& warnings) { warnings_ = &warnings; }

private:
    // Notes that the file defines `names` (without "ZEM_") at the current settings line,
    // one constant or one constant with its companions; `image` for an image's constant.
    void define(std::initializer_list<std::string> names, bool image = false);

    TextWriter& out_;
    SymbolLanguage language_;
    std::string baseName_;
    SettingsWarnings* warnings_ = nullptr;
    std::map<std::string, std::int32_t> defined_;  // each name and the line that defined it (0: the file's own)
    std::int32_t imageTwiceLine_ = -1;              // the line whose image constant was defined before
};

// A constant's name as the symbol file writes it: the text as written, upper-cased,
// with every ASCII character that cannot stand in an identifier as "_" (`changed` then).
struct ConstantName {
    std::string identifier;
    bool changed = false;
};
ConstantName constantName(std::string_view written, TextCoding coding);

// The name an image's constants take: its path after the last "\", "/" or ":", up to
// the first ".", as constantName makes it; the whole path read as hostTextCoding decides.
ConstantName imageConstantName(std::string_view path);
std::string imageSymbolName(std::string_view path);

// Warns when the identifier rule changed a name as written (a label, a palette color
// or an image): the name is then not what the settings file says.
void warnIfNameChanged(SettingsWarnings& warnings, std::string_view written, const ConstantName& name);

// Symbol name of a range of an image's patterns (an animation tag, whose name is UTF-8
// on every host): the image's name, "_", and the range's name as constantName makes it.
std::string rangeSymbolName(std::string_view imageName, std::string_view rangeName);

}  // namespace zem
