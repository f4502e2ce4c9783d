#include "driver/run_end.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/run.hpp"
#include "driver/run_files.hpp"
#include "driver/run_output.hpp"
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
bool standardOutputKept(MessageSink& messages) {
    if (messages.console().finish()) {
        return true;
    }
    if (messages.framesDiagnostics()) {
        messages.runFailure(msg::StandardOutputLost);
        return false;
    }
    const std::string line = formatMessage(messages.form(), msg::StandardOutputLost);
    std::fputs(line.c_str(), stderr);
    if (messages.redirected()) {
        messages.say(msg::StandardOutputLost);
    }
    return false;
}

Ending endingOf(int status, MessageSink& messages, const RunOutputs& outputs, const RunFiles& files, bool logFlushed) {
    const bool outputKept = standardOutputKept(messages);
    // A run that could not create its outputs never began to replace them.
    if (!outputs.started() || files.refused() || (!outputKept && messages.console().readerGone())) {
        return Ending::KeepPrevious;
    }
    const bool completed = status == kExitSuccess && outputKept && logFlushed;
    return completed ? Ending::Completed : Ending::Failed;
}

// Puts the new outputs in place, or abandons them (and deletes the previous ones after a
// failure); true when the new outputs are in place.
bool replaceOrDropOutputs(MessageSink& messages, RunOutputs& outputs, Ending ending, AfterFailure afterFailure) {
    if (ending == Ending::Completed) {
        if (outputs.commit(messages)) {
            return true;
        }
        if (afterFailure == AfterFailure::DeletePrevious) {
            outputs.removePrevious();
        }
        return false;
    }
    outputs.abandon();
    if (ending == Ending::Failed) {
        outputs.removePrevious();
    }
    return false;
}

// Writes the error file whole and puts it in place; false when its messages were lost.
bool placeErrorFile(MessageSink& messages, const RunFiles& files, ErrorFile& errorFile) {
    if (!errorFile.writer) {
        return true;
    }
    if (files.inputNamedRole == FileRole::ErrorFile) {
        errorFile.writer->finish();
        errorFile.file.abandon();
        if (messages.framesDiagnostics()) {
            messages.runFailure(msg::ErrorFileIsImage, errorFile.path.c_str());
        } else {
            messages.consoleSay(msg::ErrorFileIsImage, errorFile.path.c_str());
        }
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
    messages.sayHostFailure(msg::OutputWriteFailed, errorFile.path, reason, true);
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

int endRun(int status, MessageSink& messages, RunOutputs& outputs, const RunFiles& files, ErrorFile& errorFile,
           AfterFailure afterFailure) {
    // A log that cannot take its last bytes does not let the run pass as good.
    const bool logFlushed = !errorFile.writer || errorFile.writer->flush();
    Ending ending = endingOf(status, messages, outputs, files, logFlushed);
    if (ending == Ending::Failed && afterFailure == AfterFailure::KeepPrevious) {
        ending = Ending::KeepPrevious;
    }

    // The archive's write-behind thread ends before anything is put in place.
    if (outputs.archive.writer) {
        outputs.archive.writer->finish();
    }
    const InterruptShield shield;
    // Runs writing the same outputs put their sets in place one after the other.
    std::optional<OutputLock> lock;
    if (ending != Ending::KeepPrevious) {
        lock.emplace(followLinks(hostPath(outputs.archive.path)));
    }
    bool placed = replaceOrDropOutputs(messages, outputs, ending, afterFailure);
    if (!placeErrorFile(messages, files, errorFile) || !logFlushed) {
        if (placed && afterFailure == AfterFailure::DeletePrevious) {
            outputs.removePrevious();
        }
        placed = false;
    }
    return placed ? kExitSuccess : kExitFailure;
}

}  // namespace zem
