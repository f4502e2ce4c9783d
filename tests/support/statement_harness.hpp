// An in-process run for statement tests: messages and the symbol file go to strings.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "driver/run_state.hpp"
#include "driver/statements.hpp"
#include "driver/symbol_file.hpp"
#include "platform/text_writer.hpp"

namespace zem::test {

struct StatementHarness {
    explicit StatementHarness(SymbolLanguage language = SymbolLanguage::C, std::string baseName = "SET") {
        run.symbolStream = std::make_unique<TextWriter>(&symbolText);
        run.symbols.emplace(*run.symbolStream, language, std::move(baseName));
        run.registry.buildPaletteImage();
        run.registry.blankReservedColors();
    }

    // Interprets one line as the run does: a failure writes its line.
    bool line(std::string_view statement) {
        const Status status = interpretLine(run, statement);
        run.messages.report(status);
        return status.ok();
    }

    // Interprets the lines in order; returns the result of the last one.
    bool lines(std::initializer_list<std::string_view> statements) {
        bool ok = true;
        for (const std::string_view statement : statements) {
            ok = line(statement);
        }
        return ok;
    }

    std::string messages;
    std::string symbolText;
    TextWriter messageWriter{&messages};
    RunState run{messageWriter};
};

}  // namespace zem::test
