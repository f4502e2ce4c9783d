#include "driver/run_output.hpp"

#include "platform/host_files.hpp"
#include "platform/path.hpp"

namespace zem {

void removePreviousOutput(const std::string& path) {
    if (!path.empty()) {
        ReplacingFile::removeOutput(hostPath(path));
    }
}

bool RunOutputs::finishWriting(MessageSink& messages) {
    const bool archiveOk = archive.finishWriting(messages);
    const bool symbolsOk = symbols.finishWriting(messages);
    return archiveOk && symbolsOk;
}

bool RunOutputs::commit(MessageSink& messages) {
    if (!archive.file.commit()) {
        messages.sayHostFailure(msg::OutputWriteFailed, archive.path, lastHostErrorText());
        symbols.file.abandon();
        return false;
    }
    // The symbol file keeps its time when its bytes are as before, so what includes it
    // is not compiled again for an image that changed pixels only.
    if (!symbols.file.commitIfChanged()) {
        messages.sayHostFailure(msg::OutputWriteFailed, symbols.path, lastHostErrorText());
        return false;
    }
    if (dependencies.file) {
        const std::string finalPath = dependencies.file.finalPath();
        if (!dependencies.file.commit()) {
            messages.sayHostFailure(msg::OutputWriteFailed, finalPath, lastHostErrorText());
            return false;
        }
    }
    return true;
}

void RunOutputs::abandon() {
    archive.file.abandon();
    symbols.file.abandon();
    dependencies.file.abandon();
}

void RunOutputs::removePrevious() const {
    archive.removePrevious();
    symbols.removePrevious();
    dependencies.removePrevious();
}

}  // namespace zem
