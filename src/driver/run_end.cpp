#include "driver/run_end.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/run.hpp"
#include "driver/run_state.hpp"
#include "platform/file.hpp"
#include "platform/file_identity.hpp"
#include "platform/host_files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/output_lock.hpp"
#include "platform/path.hpp"

namespace zem {

namespace {

// How a run ends for its outputs.
enum class Ending : std::uint8_t {
    Completed,     // the new outputs replace the previous ones
    Failed,        // the previous outputs are deleted
    KeepPrevious,  // refused, never started, or standard output's reader went away: nothing changes
};

// Standard output that lost bytes fails the run; the line goes where it can be read.
bool standardOutputKept(RunState& run) {
    if (run.messages.console().finish()) {
        return true;
    }
    const std::string line = formatMessage(run.messages.form(), msg::StandardOutputLost);
    std::fputs(line.c_str(), stderr);
    if (run.messages.redirected()) {
        run.messages.say(msg::StandardOutputLost);
    }
    return false;
}

Ending endingOf(RunState& run, int status, bool logFlushed) {
    const bool outputKept = standardOutputKept(run);
    // A run that could not create its outputs never began to replace them.
    const bool opened = run.symbolStream != nullptr;
    if (!opened || run.files.refused() || (!outputKept && run.messages.console().readerGone())) {
        return Ending::KeepPrevious;
    }
    const bool completed = status == kExitSuccess && !run.failed && outputKept && logFlushed;
    return completed ? Ending::Completed : Ending::Failed;
}

// A failed run's previous outputs, deleted as one set: the files their links lead to,
// regular files only (a device or a folder named as an output is never removed).
void deletePreviousOutputs(const RunState& run) {
    ReplacingFile::removeOutput(hostPath(run.archivePath));
    ReplacingFile::removeOutput(hostPath(run.symbolPath));
    if (const std::string dependencies = typedPathOf(run.files.roles, FileRole::DependencyFile);
        !dependencies.empty()) {
        ReplacingFile::removeOutput(hostPath(dependencies));
    }
}

// Puts both outputs in place, then the dependency file that describes them; false
// (with the message) when one of them could not be.
bool commitOutputs(RunState& run) {
    if (!run.files.archive.commit()) {
        run.messages.sayHostFailure(msg::OutputWriteFailed, run.archivePath, lastHostErrorText());
        run.files.symbols.abandon();
        return false;
    }
    if (!run.files.symbols.commit()) {
        run.messages.sayHostFailure(msg::OutputWriteFailed, run.symbolPath, lastHostErrorText());
        return false;
    }
    if (run.files.dependencies) {
        const std::string path = run.files.dependencies.finalPath();
        if (!run.files.dependencies.commit()) {
            run.messages.sayHostFailure(msg::OutputWriteFailed, path, lastHostErrorText());
            return false;
        }
    }
    return true;
}

// Commits or abandons the outputs; true when the new outputs are in place.
bool settleOutputs(RunState& run, Ending ending) {
    if (ending == Ending::Completed) {
        if (commitOutputs(run)) {
            return true;
        }
        deletePreviousOutputs(run);
        return false;
    }
    run.files.archive.abandon();
    run.files.symbols.abandon();
    run.files.dependencies.abandon();
    if (ending == Ending::Failed) {
        deletePreviousOutputs(run);
    }
    return false;
}

// Writes the error file whole; false when its messages were lost.
bool settleErrorFile(RunState& run, ErrorFile& errorFile) {
    if (!errorFile.writer) {
        return true;
    }
    if (run.files.inputNamedRole == FileRole::ErrorFile) {
        errorFile.writer->finish();
        errorFile.file.abandon();
        run.messages.consoleSay(msg::ErrorFileIsImage, errorFile.path.c_str());
        return true;
    }
    const bool written = errorFile.writer->finish();
    std::string reason = writeFailureReason(errorFile.writer->errorCode());
    if (written && errorFile.file.commit()) {
        return true;
    }
    if (written) {
        reason = lastHostErrorText();
    }
    errorFile.file.abandon();
    // The log is lost: say so where it can still be read.
    run.messages.sayHostFailure(msg::OutputWriteFailed, errorFile.path, reason, true);
    return false;
}

}  // namespace

ErrorFile openErrorFile(const std::optional<std::string>& path) {
    ErrorFile errorFile;
    if (!path || path->size() > kMaxRunPath) {
        return errorFile;
    }
    errorFile.path = *path;
    errorFile.file = createRunOutput(*path);
    if (errorFile.file) {
        errorFile.writer = std::make_unique<TextWriter>(errorFile.file.takeFile());
    }
    return errorFile;
}

int settleRun(RunState& run, int status, ErrorFile& errorFile) {
    // A log that cannot take its last bytes does not let the run pass as good.
    const bool logFlushed = !errorFile.writer || errorFile.writer->flush();
    const Ending ending = endingOf(run, status, logFlushed);

    // The archive's write-behind thread ends before anything is put in place.
    run.archive.finish();
    const InterruptShield shield;
    // Runs writing the same outputs put their sets in place one after the other.
    std::optional<OutputLock> lock;
    if (ending != Ending::KeepPrevious) {
        lock.emplace(followLinks(hostPath(run.archivePath)));
    }
    bool placed = settleOutputs(run, ending);
    if (!settleErrorFile(run, errorFile) || !logFlushed) {
        if (placed) {
            deletePreviousOutputs(run);
        }
        placed = false;
    }
    return placed ? kExitSuccess : kExitFailure;
}

}  // namespace zem
