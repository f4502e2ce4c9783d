#include "driver/run_end.hpp"

#include <cstdint>
#include <cstdio>

#include "driver/run.hpp"
#include "driver/run_state.hpp"
#include "platform/file.hpp"
#include "platform/interrupt_cleanup.hpp"

namespace zem {

namespace {

constexpr char kWriteErrorFormat[] = "Error: '%s' could not be written.\n";
constexpr char kStandardOutputLost[] = "Error: standard output could not be written.\n";
constexpr char kErrorFileIsImageFormat[] = "Error: the error file '%s' is one of the images; it was not written.\n";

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
    std::fputs(kStandardOutputLost, stderr);
    if (run.messages.redirected()) {
        run.messages.write(kStandardOutputLost);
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
        run.messages.print(kWriteErrorFormat, run.archivePath.c_str());
    }
    if (!symbolsPlaced) {
        run.messages.print(kWriteErrorFormat, run.symbolPath.c_str());
    }
    if (!archivePlaced || !symbolsPlaced) {
        return false;
    }
    if (run.files.dependencies && !run.files.dependencies.commit()) {
        run.messages.print(kWriteErrorFormat, run.files.dependencies.finalPath().c_str());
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
        run.messages.consolePrint(kErrorFileIsImageFormat, errorFile.path.c_str());
        return true;
    }
    if (errorFile.writer->finish() && errorFile.file.commit()) {
        return true;
    }
    errorFile.file.abandon();
    // The log is lost: say so where it can still be read.
    run.messages.consolePrint(kWriteErrorFormat, errorFile.path.c_str());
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
