// The "*" directives of the settings language.
//
// A directive is "*" and a word; only the word's first letter selects it (any ASCII
// case), the letters after it are read as each directive's own rules say. kDirectives
// in directives.cpp is the one table of them: a new directive is one row there (its
// word, whether it takes arguments, its function). "*" and a color in brackets sets
// the transparent color; "*" and anything else the transparent index.
#pragma once

#include <span>
#include <string_view>

#include "driver/statement_scanner.hpp"
#include "messages/status.hpp"

namespace zem {

class ParsedStatement;
struct StatementContext;

// One directive being interpreted: what it acts on, the record of its parse for the
// checks of -W, and the scanner after the selecting letter.
struct DirectiveCall {
    StatementContext& context;
    ParsedStatement& parsed;
    Scanner scan;
};

struct Directive {
    std::string_view word;  // the full word, as the manual writes it; its first letter selects it
    bool takesArguments;    // false: text after the word is not read (-W says so)
    Status (*interpret)(DirectiveCall& call);
};

// Every lettered directive, in the order of their letters.
std::span<const Directive> directiveTable();

// The directive that `letter` (any ASCII case) selects, or null.
const Directive* findDirective(char letter);

// Interprets a "*" line, recording what its parse read in `parsed`. Fails only when
// *Palette named a file the run writes.
Status interpretDirective(StatementContext& context, ParsedStatement& parsed);

}  // namespace zem
