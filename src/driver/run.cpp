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
#include "driver/run_end.hpp"
#include "driver/run_state.hpp"
#include "driver/statements.hpp"
#include "platform/file.hpp"
#include "platform/file_identity.hpp"
#include "platform/line_reader.hpp"
#include "platform/path.hpp"
#include "platform/sjis.hpp"

namespace zem {

namespace {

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
    while (reader.readPiece(piece)) {
        const bool startsLine = previousEndedLine;
        previousEndedLine = reader.lastPieceEndedLine();
        run.warnings.setLine(numbers.next(startsLine));
        if (startsLine) {
            checkLineEnds(run, run.warnings.line(), piece);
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
        if (Status interpreted = interpretLine(run, line); !interpreted) {
            run.messages.report(interpreted);
            run.failed = true;
            return;
        }
    }
}

void finishRun(RunState& run) {
    if (run.counters.patternTotal > 0) {
        run.symbols->writeEpilogue(run.counters.patternTotal);
        run.messages.say(msg::Totals, run.counters.patternTotal, run.registry.count() - 1,
                         static_cast<long>(run.counters.memoryTotal));
        if (run.registry.count() > ColorRegistry::kIndexedSlots) {
            run.messages.say(msg::TooManyColors);
        } else if (run.registry.count() < ColorRegistry::kIndexedSlots) {
            run.registry.recordFillStart();
            run.registry.fillPalette();
        }
    } else {
        run.symbols->writeEmptyEpilogue();
    }
    writeHeaderAndPalette(run.archive, run.counters.patternTotal, run.registry);
}

// Closes both outputs; on a failed write reports it and marks the run failed.
void closeOutputs(RunState& run) {
    const bool archiveOk = run.archive.finish();
    const bool symbolsOk = run.symbolStream->finish();
    if (!archiveOk) {
        run.messages.sayHostFailure(msg::OutputWriteFailed, run.archivePath,
                                    writeFailureReason(run.archive.errorCode()));
    }
    if (!symbolsOk) {
        run.messages.sayHostFailure(msg::OutputWriteFailed, run.symbolPath,
                                    writeFailureReason(run.symbolStream->errorCode()));
    }
    if (!archiveOk || !symbolsOk) {
        run.failed = true;
    }
}

int failWithUsage(RunState& run, Message<const char*> message, const std::string& path,
                  const std::string& reason = {}) {
    run.messages.sayHostFailure(message, path, reason);
    writeUsage(run.messages);
    return kExitFailure;
}

// The --output-dir folder has to exist already: zem creates no folders.
bool outputFolderExists(RunState& run, const std::string& folder) {
    const FileKind kind = identifyFile(hostPath(folder)).kind;
    if (kind != FileKind::Directory) {
        run.messages.say(kind == FileKind::Missing ? msg::OutputFolderMissing : msg::OutputFolderNotFolder,
                         folder.c_str());
        return false;
    }
    return true;
}

// Writes the dependency file of a completed run beside its final name, to be put in
// place with the outputs: both outputs made from every file the run opened. False
// after the could-not-be-written line, or after the refusal of a path the file cannot
// name (the run is then refused).
bool startDependencyFile(RunState& run, const std::string& settingsPath, const std::string& path) {
    const std::array<std::string, 2> targets = {hostPath(run.archivePath), hostPath(run.symbolPath)};
    const std::variant<std::string, UnwritablePath> formatted =
        formatDependencyFile(targets, dependencyInputs(settingsPath, run.inputs.opened(), run.files.roles));
    if (const auto* refused = std::get_if<UnwritablePath>(&formatted)) {
        run.messages.say(msg::DependencyPathRefused, refused->path.c_str(),
                         describeCharacter(refused->character).c_str());
        run.files.dependencyPathRefused = true;
        return false;
    }
    const std::string& text = std::get<std::string>(formatted);
    std::string reason;
    run.files.dependencies = createRunOutput(path, &reason);
    File file = run.files.dependencies.takeFile();
    const bool opened = static_cast<bool>(file);
    const bool written = opened && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    const int writeError = opened && !written ? errno : 0;
    const bool closed = file.close();
    if (opened && (!written || !closed)) {
        reason = errnoText(writeError != 0 ? writeError : errno);  // the write's, or else the close's
    }
    if (!closed || !written) {
        run.files.dependencies.abandon();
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

// Starts both outputs (written whole, see run_files.hpp); false after the
// could-not-open line. When the symbol file cannot be created the archive begun before
// it is abandoned: every output stays as it was.
bool openOutputs(RunState& run) {
    std::string reason;
    run.files.archive = createRunOutput(run.archivePath, &reason);
    if (!run.files.archive) {
        failWithUsage(run, msg::ArchiveCannotOpen, run.archivePath, reason);
        return false;
    }
    run.archive = BinaryWriter(run.files.archive.takeFile());
    run.files.symbols = createRunOutput(run.symbolPath, &reason);
    if (!run.files.symbols) {
        run.archive.finish();
        run.files.archive.abandon();
        failWithUsage(run, msg::SymbolFileCannotOpen, run.symbolPath, reason);
        return false;
    }
    run.symbolStream = std::make_unique<TextWriter>(run.files.symbols.takeFile());
    return true;
}

int convert(RunState& run, const CommandLine& line) {
    if (line.outputDir && !outputFolderExists(run, *line.outputDir)) {
        return kExitFailure;
    }
    const std::string& settingsPath = line.rest.front();
    File settings = openSettings(settingsPath);
    if (!settings) {
        return failWithUsage(run, msg::SettingsCannotOpen, settingsPath);
    }

    const PathParts parts = splitPath(settingsPath);
    const OutputPaths outputs = outputPathsFor(settingsPath, run.pascal, line.outputDir);
    run.archivePath = outputs.archive;
    run.symbolPath = outputs.symbols;
    if (!openOutputs(run)) {
        return kExitFailure;
    }

    writeHeaderAndPalette(run.archive, run.counters.patternTotal, run.registry);
    run.baseName = identifierSafe(upperAscii(parts.name));
    run.inputs.setSettingsPrefix(parts.drive + parts.directory);
    run.symbols.emplace(*run.symbolStream, run.pascal ? SymbolLanguage::Pascal : SymbolLanguage::C, run.baseName);
    run.symbols->writePrologue(kIdentification);
    run.registry.blankReservedColors();
    run.params = ImageParams{};

    processSettings(run, settings);
    if (std::ferror(settings.get()) != 0) {
        run.messages.sayHostFailure(msg::SettingsReadFailed, settingsPath, errnoText(errno));
        run.failed = true;
    }
    if (run.strict && run.warnings.count() > 0 && !run.failed) {
        run.warnings.reportStrictFailure();
        run.failed = true;
    }
    finishRun(run);
    closeOutputs(run);
    settings.close();
    if (!run.failed && line.depfile && !startDependencyFile(run, settingsPath, *line.depfile)) {
        run.failed = true;
    }
    return run.failed ? kExitFailure : kExitSuccess;
}

// The message form, with the line ends that go with it, for every stream of the run.
bool chooseForm(RunState& run, const CommandLine& line) {
    std::string unknown;
    const std::optional<MessageForm> form =
        chooseMessageForm(line.messageForm, std::getenv(kMessagesVariable), unknown);
    if (!form) {
        run.messages.say(msg::UnknownMessageForm, unknown.c_str());
        writeUsage(run.messages);
        return false;
    }
    run.messages.setForm(*form);
    return true;
}

}  // namespace

int runZem(const std::vector<std::string>& args, TextWriter& console, const RunLimits& limits,
           TextWriter* warningStream) {
    RunState run(console);
    run.readers.maxImageBytes = limits.maxImageBytes;
    const std::optional<CommandLine> line = parseCommandLine(args);
    if (!line) {
        writeUsage(run.messages);
        return kExitFailure;
    }
    if (line->request != Request::Convert) {
        // Help or version lost to a full disk is no success either.
        console.setLineEnds(LineEnds::Lf);
        console.write(line->request == Request::Help ? helpText() : versionText());
        return console.flush() ? kExitSuccess : kExitFailure;
    }
    if (!chooseForm(run, *line)) {
        return kExitFailure;
    }
    run.messages.setVerbosity(line->verbosity);
    run.pascal = line->pascal;
    run.strict = line->strict;
    TextWriter standardError(stderr);
    TextWriter& warnings = warningStream != nullptr ? *warningStream : standardError;
    warnings.setLineEnds(lineEndsFor(run.messages.form()));
    run.messages.setErrorStream(warnings);
    if ((line->warnings || line->strict) && line->rest.size() == 1) {
        run.warnings.enable(warnings, run.messages.form(), line->rest.front());
        run.inputs.lookForShadowedImages();
    }

    if (line->rest.size() == 1) {
        const std::string& settingsPath = line->rest.front();
        run.files.roles = identifyRunFiles(settingsPath, line->errorFile.value_or(std::string()),
                                           outputPathsFor(settingsPath, run.pascal, line->outputDir),
                                           line->depfile.value_or(std::string()));
        if (const std::optional<std::string> conflict = roleConflictLine(run.files.roles, run.messages.form())) {
            run.messages.consoleWrite(*conflict);
            return kExitFailure;
        }
    }

    ErrorFile errorFile = openErrorFile(line->errorFile);
    if (errorFile.writer) {
        run.messages.redirect(*errorFile.writer);
    }

    int status = kExitFailure;
    if (line->rest.size() != 1) {
        writeUsage(run.messages);
    } else {
        status = convert(run, *line);
    }
    warnings.finish();
    return settleRun(run, status, errorFile);
}

}  // namespace zem
