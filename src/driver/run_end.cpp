#include "driver/run_end.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/run.hpp"
#include "driver/run_state.hpp"
#include "platform/file.hpp"
#include "platform/interrupt_cleanup.hpp"

namespace zem {

namespace {

// How a run ends for its outputs.
enum class Ending : std::uint8_t {
    Completed,     // the new outputs replace the previous ones
    Failed,        // the previous outputs are deleted
    KeepPrevious,  // refused, or standard output's reader went away: nothing changes
};

// Standard output that lost bytes fails the run; the line goes where it can be read.
bool standardOutputKept(RunState& run) {
    if (run.messages.console().finish()) {
        return true;
    }
    const std::string line = formatMessage(run.messages.form(), MessageId::StandardOutputLost);
    std::fputs(line.c_str(), stderr);
    if (run.messages.redirected()) {
        run.messages.say(MessageId::StandardOutputLost);
    }
    return false;
}

Ending endingOf(RunState& run, int status, bool logFlushed) {
    const bool outputKept = standardOutputKept(run);
    if (run.files.imageNamedRole || (!outputKept && run.messages.console().readerGone())) {
        return Ending::KeepPrevious;
    }
    const bool completed = status == kExitSuccess && !run.failed && outputKept && logFlushed;
    return completed ? Ending::Completed : Ending::Failed;
}

void deletePreviousOutputs(const RunState& run) {
    removeFile(run.archivePath);
    removeFile(run.symbolPath);
}

// Puts both outputs in place, then the dependency file that describes them; false
// (with the message) when one of them could not be.
bool commitOutputs(RunState& run) {
    const bool archivePlaced = run.files.archive.commit();
    const bool symbolsPlaced = run.files.symbols.commit();
    if (!archivePlaced) {
        run.messages.say(MessageId::OutputWriteFailed, run.archivePath.c_str());
    }
    if (!symbolsPlaced) {
        run.messages.say(MessageId::OutputWriteFailed, run.symbolPath.c_str());
    }
    if (!archivePlaced || !symbolsPlaced) {
        return false;
    }
    if (run.files.dependencies && !run.files.dependencies.commit()) {
        run.messages.say(MessageId::OutputWriteFailed, run.files.dependencies.finalPath().c_str());
        return false;
    }
    return true;
}

// Commits or abandons both outputs; true when the new outputs are in place.
bool settleOutputs(RunState& run, Ending ending) {
    const bool opened = run.symbolStream != nullptr;
    if (ending == Ending::Completed && opened) {
        if (commitOutputs(run)) {
            return true;
        }
        deletePreviousOutputs(run);
        return false;
    }
    run.files.archive.abandon();
    run.files.symbols.abandon();
    run.files.dependencies.abandon();
    if (opened && ending == Ending::Failed) {
        deletePreviousOutputs(run);
    }
    return ending == Ending::Completed;
}

// Writes the error file whole; false when its messages were lost.
bool settleErrorFile(RunState& run, ErrorFile& errorFile) {
    if (!errorFile.writer) {
        return true;
    }
    if (run.files.imageNamedRole == FileRole::ErrorFile) {
        errorFile.writer->finish();
        errorFile.file.abandon();
        run.messages.consoleSay(MessageId::ErrorFileIsImage, errorFile.path.c_str());
        return true;
    }
    if (errorFile.writer->finish() && errorFile.file.commit()) {
        return true;
    }
    errorFile.file.abandon();
    // The log is lost: say so where it can still be read.
    run.messages.consoleSay(MessageId::OutputWriteFailed, errorFile.path.c_str());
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
