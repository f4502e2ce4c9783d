// An in-process interpreter for statement tests: messages and the symbol file go to
// strings, image lines are converted as a run converts them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "settings/image_params.hpp"
#include "driver/run_files.hpp"
#include "driver/statements.hpp"
#include "support/conversion_parts.hpp"

namespace zem::test {

struct StatementHarness final : ImageLines {
    explicit StatementHarness(SymbolLanguage language = SymbolLanguage::C, std::string baseName = "SET")
        : run(messageWriter, language, std::move(baseName)) {}
    StatementHarness(const StatementHarness&) = delete;
    StatementHarness& operator=(const StatementHarness&) = delete;

    std::int32_t patternTotal() const override { return run.counters.patternTotal; }
    Status convert(std::string_view path, const ImageParams& lineParams, bool withSymbols) override {
        ImageWork work = run.work();
        return convertImage(work, lineParams, path, withSymbols);
    }

    // Interprets one line as the run does: a failure writes its line.
    bool line(std::string_view statement) {
        const Status status = interpretLine(context, statement);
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
    TextWriter messageWriter{&messages};
    ConversionParts run;
    std::string& symbolText = run.symbolText;
    ImageParams params;
    RunFiles files;
    StatementContext context{params, run.registry, &run.symbols, run.warnings, run.inputs, files, run.messages, *this};
};

}  // namespace zem::test
