#include "driver/run.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "archive/archive_format.hpp"
#include "driver/command_line.hpp"
#include "driver/dependency_file.hpp"
#include "driver/help_text.hpp"
#include "driver/image_pipeline.hpp"
#include "driver/input_files.hpp"
#include "driver/run_end.hpp"
#include "driver/run_files.hpp"
#include "driver/run_output.hpp"
#include "driver/settings_warnings.hpp"
#include "driver/statements.hpp"
#include "driver/symbol_file.hpp"
#include "palette/color_registry.hpp"
#include "platform/file.hpp"
#include "platform/file_identity.hpp"
#include "platform/host_files.hpp"
#include "platform/line_reader.hpp"
#include "platform/path.hpp"
#include "platform/sjis.hpp"
#include "platform/user_locale.hpp"
#include "readers/reader_memory.hpp"
#include "settings/image_params.hpp"

namespace zem {

namespace {

// The parts of one conversion run, composed here only: the message sink, the outputs,
// the run counters, the color registry, the statement interpreter's current image
// parameters, the readers' run-long memory and the input files opened. Each step gets
// only the parts it uses; nothing in zem keeps hidden global state, so tests can run
// whole conversions in-process.
struct RunState final : ImageLines {
    explicit RunState(TextWriter& stdoutWriter) : messages(stdoutWriter), registry(&messages) {}

    // Diagnostics, progress and totals (standard output or the error file), the
    // verbosity, and the console for reader row diagnostics.
    MessageSink messages;
    bool pascal = false;
    SettingsWarnings warnings;  // doubtful settings lines, on standard error (unless -w)
    bool strict = false;        // --strict: a warning fails the run

    ColorRegistry registry;
    RunOutputs outputs;
    std::optional<SymbolFile> symbols;  // writes into outputs.symbols
    RunFiles files;                     // the run's files by role, and what refused the run

    RunCounters counters;
    bool failed = false;

    ImageParams params;  // the statement interpreter's current image parameters
    ReaderMemory readers;
    InputFiles inputs;

    std::int32_t patternTotal() const override { return counters.patternTotal; }

    // An image line: refused when it names a file the run writes, else converted.
    Status convert(std::string_view path, const ImageParams& lineParams, bool withSymbols) override {
        if (Status refused = refuseRunFileAsImage(files, inputs, path); !refused) {
            refused.about(path);
            return refused;
        }
        ImageWork work{inputs, readers,
                       CutContext{registry, *outputs.archive.writer, messages, counters, readers.memoryBudget},
                       symbolFile(), warnings};
        return convertImage(work, lineParams, path, withSymbols);
    }

    SymbolFile* symbolFile() { return symbols ? &*symbols : nullptr; }

    StatementContext statementContext() {
        return StatementContext{params, registry, symbolFile(), warnings, inputs, files, messages, *this};
    }
};

void writeUsage(MessageSink& out) {
    out.write(kIdentification);
    out.write("\n");
    out.say(msg::UsageLine);
}

// Removes line feeds, blanks and tabs at the end of a line.
std::string_view trimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

// The part of a line before an embedded NUL byte, which ends a line as read.
std::string_view untilNul(std::string_view line) {
    const std::size_t nul = line.find('\0');
    return nul == std::string_view::npos ? line : line.substr(0, nul);
}

// Line numbers for the warnings: the pieces of one long line share its number.
class LineNumbers {
public:
    std::int32_t next(bool previousEndedLine) {
        if (previousEndedLine) {
            ++line_;
        }
        return line_;
    }

private:
    std::int32_t line_ = 0;
};

// A first piece with a lone CR and no LF: the file has CR line ends only, so all of it
// is read as one line.
void checkLineEnds(RunState& run, std::int32_t line, std::string_view piece) {
    if (line == 1 && piece.find('\r') != std::string_view::npos && piece.find('\n') == std::string_view::npos) {
        run.warnings.warn(msg::WarnOnlyCrLineEnds);
    }
}

// Feeds the settings file to the interpreter piece by piece until it ends or an image
// line fails.
void processSettings(RunState& run, File& settings) {
    LineReader reader(settings.get());
    std::string piece;
    bool continuesComment = false;
    LineNumbers numbers;
    bool previousEndedLine = true;
    StatementContext statements = run.statementContext();
    while (reader.readPiece(piece)) {
        const bool startsLine = previousEndedLine;
        previousEndedLine = reader.lastPieceEndedLine();
        run.messages.setLine(numbers.next(startsLine));
        if (startsLine) {
            checkLineEnds(run, run.messages.line(), piece);
        }
        const bool continuation = continuesComment;
        if (run.messages.verbosity() >= 2) {
            run.messages.write(untilNul(piece));
        }
        const std::string_view line = trimLineEnd(untilNul(piece));
        // A comment is a comment to its end: the pieces of a long comment line are
        // all ignored, not taken for statements of their own.
        const bool isComment = continuation || (!line.empty() && line.front() == ';');
        continuesComment = isComment && !reader.lastPieceEndedLine();
        if (isComment) {
            continue;
        }
        if (Status interpreted = interpretLine(statements, line); !interpreted) {
            run.messages.report(interpreted);
            run.failed = true;
            return;
        }
    }
}

// Under --strict, a run with warnings fails before anything is put in place.
void failForWarnings(RunState& run) {
    if (run.strict && run.messages.warningCount() > 0 && !run.failed) {
        run.messages.warningsVerdict(msg::StrictFailed, static_cast<int>(run.messages.warningCount()));
        run.failed = true;
    }
}

// Ends the symbol file and the archive's header and palette, with the totals of a run
// that did not fail (zem's Shift-JIS form also writes them after a failed image).
void finishRun(RunState& run) {
    const bool tooManyColors = run.counters.patternTotal > 0 && run.registry.count() > ColorRegistry::kIndexedSlots;
    // The warning counts for --strict: said before the verdict where it is a warning
    // line or where the verdict removes the totals it follows.
    const bool colorsWarnedFirst = tooManyColors && (run.messages.framesDiagnostics() || run.strict);
    if (colorsWarnedFirst) {
        run.messages.warning(msg::TooManyColors);
    }
    const bool failedBefore = run.failed;
    failForWarnings(run);
    const bool strictFailed = run.failed && !failedBefore;
    const bool totals = !strictFailed && !(run.failed && run.messages.framesDiagnostics());
    if (run.counters.patternTotal > 0) {
        run.symbols->writeEpilogue(run.counters.patternTotal);
        if (totals) {
            run.messages.say(msg::Totals, run.counters.patternTotal, run.registry.count() - 1,
                             static_cast<long>(run.counters.recordBytesTotal));
        }
        if (tooManyColors && !colorsWarnedFirst) {
            run.messages.warning(msg::TooManyColors);
        } else if (run.registry.count() < ColorRegistry::kIndexedSlots) {
            run.registry.recordFillStart();
            run.registry.fillPalette();
        }
    } else {
        run.symbols->writeEmptyEpilogue();
    }
    writeHeaderAndPalette(*run.outputs.archive.writer, run.counters.patternTotal, run.registry);
}

// A run that cannot begin: the failure, with the usage after it in zem's Shift-JIS form.
int failWithUsage(RunState& run, Message<const char*> message, const std::string& path,
                  const std::string& reason = {}) {
    run.messages.sayHostFailure(message, path, reason);
    if (!run.messages.framesDiagnostics()) {
        writeUsage(run.messages);
    }
    return kExitFailure;
}

// The --output-dir folder has to exist already: zem creates no folders.
bool outputFolderExists(RunState& run, const std::string& folder) {
    const FileKind kind = identifyFile(hostPath(folder)).kind;
    if (kind != FileKind::Directory) {
        run.messages.runFailure(kind == FileKind::Missing ? msg::OutputFolderMissing : msg::OutputFolderNotFolder,
                                folder.c_str());
        return false;
    }
    return true;
}

// Writes `text` and closes the file; false with the reason (the write's, or else the close's).
bool writeAndClose(File& file, std::string_view text, std::string& reason) {
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    const int writeError = written ? 0 : errno;
    const bool closed = file.close();
    if (written && closed) {
        return true;
    }
    reason = errnoText(writeError != 0 ? writeError : errno);
    return false;
}

// Writes the dependency file of a completed run beside its final name, to be put in
// place with the outputs: both outputs made from every file the run opened. False
// after the could-not-be-written line, or after the refusal of a path the file cannot
// name (the run is then refused).
bool startDependencyFile(RunState& run, const std::string& settingsPath, const std::string& path) {
    const std::array<std::string, 2> targets = {hostPath(run.outputs.archive.path), hostPath(run.outputs.symbols.path)};
    const std::variant<std::string, UnwritablePath> formatted =
        formatDependencyFile(targets, dependencyInputs(settingsPath, run.inputs.opened(), run.files.roles));
    if (const auto* refused = std::get_if<UnwritablePath>(&formatted)) {
        run.messages.runFailure(msg::DependencyPathRefused, refused->path.c_str(),
                                describeCharacter(refused->character).c_str());
        run.files.dependencyPathRefused = true;
        return false;
    }
    const std::string& text = std::get<std::string>(formatted);
    std::string reason;
    RunOutput<File>& dependencies = run.outputs.dependencies;
    if (!dependencies.start(reason) || !writeAndClose(*dependencies.writer, text, reason)) {
        dependencies.file.abandon();
        run.messages.sayHostFailure(msg::OutputWriteFailed, path, reason);
        return false;
    }
    return true;
}

// Opens the settings file; a folder is no settings file.
File openSettings(const std::string& settingsPath) {
    if (settingsPath.size() > kMaxRunPath || identifyFile(hostPath(settingsPath)).kind == FileKind::Directory) {
        return File();
    }
    return File::openRead(settingsPath);
}

// Why the settings file could not be opened, as the host says it (a folder is one).
std::string settingsOpenFailure(const std::string& settingsPath) {
    if (settingsPath.size() > kMaxRunPath) {
        return errnoText(ENAMETOOLONG);
    }
    if (identifyFile(hostPath(settingsPath)).kind == FileKind::Directory) {
        return errnoText(EISDIR);
    }
    return lastHostErrorText();
}

// Starts both outputs (written whole, see run_files.hpp); false after the
// could-not-open line. When the symbol file cannot be created the archive begun before
// it is abandoned: every output stays as it was.
bool openOutputs(RunState& run) {
    std::string reason;
    RunOutputs& outputs = run.outputs;
    if (!outputs.archive.start(reason)) {
        failWithUsage(run, msg::ArchiveCannotOpen, outputs.archive.path, reason);
        return false;
    }
    if (!outputs.symbols.start(reason)) {
        outputs.archive.writer->finish();
        outputs.archive.file.abandon();
        failWithUsage(run, msg::SymbolFileCannotOpen, outputs.symbols.path, reason);
        return false;
    }
    return true;
}

int convert(RunState& run, const CommandLine& line) {
    if (line.outputDir && !outputFolderExists(run, *line.outputDir)) {
        return kExitFailure;
    }
    const std::string& settingsPath = line.rest.front();
    File settings = openSettings(settingsPath);
    if (!settings) {
        return failWithUsage(run, msg::SettingsCannotOpen, settingsPath, settingsOpenFailure(settingsPath));
    }

    const PathParts parts = splitPath(settingsPath);
    const OutputPaths outputs = outputPathsFor(settingsPath, run.pascal, line.outputDir);
    run.outputs.archive.path = outputs.archive;
    run.outputs.symbols.path = outputs.symbols;
    if (!openOutputs(run)) {
        return kExitFailure;
    }

    writeHeaderAndPalette(*run.outputs.archive.writer, run.counters.patternTotal, run.registry);
    const std::string baseName = identifierSafe(upperAscii(parts.name, parts.coding), parts.coding);
    run.inputs.setSettingsPrefix(parts.drive + parts.directory);
    run.symbols.emplace(*run.outputs.symbols.writer, run.pascal ? SymbolLanguage::Pascal : SymbolLanguage::C, baseName);
    run.symbols->watchNames(run.warnings);
    run.symbols->writePrologue(kIdentification);
    run.registry.blankReservedColors();
    run.params = ImageParams{};

    processSettings(run, settings);
    if (std::ferror(settings.get()) != 0) {
        run.messages.sayHostFailure(msg::SettingsReadFailed, settingsPath, errnoText(errno));
        run.failed = true;
    }
    finishRun(run);
    if (!run.outputs.finishWriting(run.messages)) {
        run.failed = true;
    }
    settings.close();
    if (!run.failed && line.depfile && !startDependencyFile(run, settingsPath, *line.depfile)) {
        run.failed = true;
    }
    return run.failed ? kExitFailure : kExitSuccess;
}

// The message form, with the line ends that go with it, for every stream of the run:
// the option's, else ZEM_MESSAGES's, else the user's locale's. An unknown name is said
// in the locale's form.
bool chooseForm(RunState& run, const std::optional<std::string>& option) {
    const UserLocale locale = userLocale();
    run.messages.setForm(formForLocale(locale));
    std::string unknown;
    const std::optional<MessageForm> form = chooseMessageForm(option, std::getenv(kMessagesVariable), locale, unknown);
    if (!form) {
        run.messages.runFailure(msg::UnknownMessageForm, unknown.c_str());
        writeUsage(run.messages);
        return false;
    }
    run.messages.setForm(*form);
    return true;
}

// In the forms that frame diagnostics, why the command line is not understood.
void sayUsageError(RunState& run, const CommandLine& line) {
    if (!run.messages.framesDiagnostics()) {
        return;
    }
    const char* argument = line.errorArgument.c_str();
    switch (line.error) {
        case UsageError::UnknownOption:
            run.messages.runFailure(msg::UnknownOption, argument);
            break;
        case UsageError::ValueMissing:
            run.messages.runFailure(msg::OptionValueMissing, argument);
            break;
        case UsageError::OptionAfterSettings:
            run.messages.runFailure(msg::OptionAfterSettings, argument, line.rest.front().c_str());
            break;
        case UsageError::NoSettingsFile:
            run.messages.runFailure(msg::NoSettingsFile);
            break;
        case UsageError::None:
            break;
    }
}

// Two roles naming one file refuse the run before anything is created.
bool refuseRoleConflict(RunState& run) {
    const std::optional<RoleConflict> conflict = findRoleConflict(run.files.roles);
    if (!conflict) {
        return false;
    }
    if (run.messages.framesDiagnostics()) {
        run.messages.runFailure(msg::RoleConflict, conflict->path.c_str(), conflict->first, conflict->second);
    } else {
        run.messages.consoleSay(msg::RoleConflict, conflict->path.c_str(), conflict->first, conflict->second);
    }
    return true;
}

// What the watcher takes from a run that got to its settings file.
void fillReport(RunReport& report, const RunState& run, const std::string& settingsPath) {
    report.form = run.messages.form();
    report.patterns = run.counters.patternTotal;
    report.watchedFiles = dependencyInputs(settingsPath, run.inputs.looked(), run.files.roles);
}

}  // namespace

int runZem(const std::vector<std::string>& args, TextWriter& console, const RunLimits& limits,
           TextWriter* warningStream, RunReport* report) {
    RunState run(console);
    run.readers.memoryBudget = limits.memoryBudget;
    TextWriter standardError(stderr);
    TextWriter& diagnostics = warningStream != nullptr ? *warningStream : standardError;
    run.messages.setDiagnosticStream(diagnostics);
    run.messages.setSharedScreen(warningStream == nullptr && standardStreamsShareATerminal());
    CommandLine line = parseCommandLine(args);
    if (!line.optionsRead) {
        // The usage in the form asked for (an unknown one says so first).
        if (chooseForm(run, line.messageForm)) {
            sayUsageError(run, line);
            writeUsage(run.messages);
        }
        return kExitFailure;
    }
    if (line.request != Request::Convert) {
        // Help or version lost to a full disk is no success either.
        console.setLineEnds(LineEnds::Lf);
        console.write(line.request == Request::Help ? helpText() : versionText());
        return console.flush() ? kExitSuccess : kExitFailure;
    }
    if (!chooseForm(run, line.messageForm)) {
        return kExitFailure;
    }
    // zem's Shift-JIS form reads a lone argument as the settings file's name, whatever it
    // looks like.
    if (!run.messages.framesDiagnostics() && line.error == UsageError::NoSettingsFile && line.rest.size() == 1) {
        line.error = UsageError::None;
    }
    run.messages.setVerbosity(line.verbosity);
    run.pascal = line.pascal;
    run.strict = line.strict;
    const bool settingsNamed = line.namesSettingsFile();
    if (settingsNamed) {
        const std::string& settingsPath = line.rest.front();
        run.messages.setSettingsFile(settingsPath);
        if (!line.noWarnings || line.warnings || line.strict) {
            run.warnings.enable(run.messages);
            run.inputs.lookForShadowedImages();
        } else {
            run.messages.setWarningsShown(false);
        }
        run.outputs.dependencies.path = line.depfile.value_or(std::string());
        run.files.roles = identifyRunFiles(settingsPath, line.errorFile.value_or(std::string()),
                                           outputPathsFor(settingsPath, run.pascal, line.outputDir),
                                           line.depfile.value_or(std::string()));
        if (refuseRoleConflict(run)) {
            return kExitFailure;
        }
    }

    ErrorFile errorFile = openErrorFile(line.errorFile);
    if (errorFile.writer) {
        run.messages.redirect(*errorFile.writer);
    }

    int status = kExitFailure;
    if (!settingsNamed) {
        sayUsageError(run, line);
        writeUsage(run.messages);
    } else {
        status = convert(run, line);
        if (report != nullptr) {
            fillReport(*report, run, line.rest.front());
        }
    }
    run.messages.endConsoleLine();
    const int ended = endRun(status, run.messages, run.outputs, run.files, errorFile,
                             report != nullptr ? AfterFailure::KeepPrevious : AfterFailure::DeletePrevious);
    diagnostics.finish();
    return ended;
}

}  // namespace zem
