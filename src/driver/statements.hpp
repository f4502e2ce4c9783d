// The settings-file statement interpreter.
//
// Each trimmed line is a comment (";"), a cell geometry ("%"), a directive ("*", see
// directives.hpp), a label (":") or an image line. Statements change the current image
// parameters, act on the registry, or write symbol-file lines; an image line has its
// file converted. What the parse of a statement read goes to the checks of -W
// (checkStatement) once the statement is interpreted.
#pragma once

#include <cstdint>
#include <string_view>

#include "messages/status.hpp"

namespace zem {

class ColorRegistry;
class InputFiles;
class MessageSink;
class SettingsWarnings;
class SymbolFile;
struct ImageParams;
struct RunFiles;

// The run's side of image lines: the pattern count that labels and image constants
// take, and the conversion of an image line's file.
class ImageLines {
public:
    virtual std::int32_t patternTotal() const = 0;
    // Converts the file at `path` with `params`; `withSymbols` writes its size constants.
    virtual Status convert(std::string_view path, const ImageParams& params, bool withSymbols) = 0;

protected:
    ImageLines() = default;
    ImageLines(const ImageLines&) = default;
    ImageLines& operator=(const ImageLines&) = default;
    ~ImageLines() = default;
};

// What the statements act on.
struct StatementContext {
    ImageParams& params;  // the current image parameters
    ColorRegistry& registry;
    SymbolFile* symbols;  // null: the constants are not written
    SettingsWarnings& warnings;
    InputFiles& inputs;  // *Palette opens its archive here
    RunFiles& files;     // *Palette refuses a file the run writes
    MessageSink& messages;
    ImageLines& images;
};

// Interprets one trimmed line. Fails only when an image line failed or a *Palette
// statement named a file the run writes, with the line the run writes for it; the run
// then stops.
Status interpretLine(StatementContext& context, std::string_view line);

}  // namespace zem
