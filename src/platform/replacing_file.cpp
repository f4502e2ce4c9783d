// The host-neutral part of ReplacingFile: moving, committing and abandoning. Making the
// temporary file and putting it in place are the host's (posix/ and
// windows/replacing_file.cpp).
#include "platform/replacing_file.hpp"

#include <utility>

#include "platform/interrupt_cleanup.hpp"

namespace zem {

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : finalPath_(std::move(other.finalPath_)),
      temporaryPath_(std::move(other.temporaryPath_)),
      file_(std::move(other.file_)),
      cleanupSlot_(std::exchange(other.cleanupSlot_, -1)) {
    other.finalPath_.clear();
    other.temporaryPath_.clear();
}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
    if (this != &other) {
        abandon();
        finalPath_ = std::exchange(other.finalPath_, std::string());
        temporaryPath_ = std::exchange(other.temporaryPath_, std::string());
        file_ = std::move(other.file_);
        cleanupSlot_ = std::exchange(other.cleanupSlot_, -1);
    }
    return *this;
}

bool ReplacingFile::commit() {
    if (finalPath_.empty()) {
        return false;
    }
    file_.close();
    bool placed = true;
    if (!temporaryPath_.empty() && !placeTemporary(temporaryPath_, finalPath_)) {
        removeTemporary(temporaryPath_);
        placed = false;
    } else {
        interruptForTest(InterruptMoment::Commit);
    }
    release();
    return placed;
}

void ReplacingFile::abandon() {
    if (finalPath_.empty()) {
        return;
    }
    file_.close();
    if (!temporaryPath_.empty()) {
        removeTemporary(temporaryPath_);
    }
    release();
}

void ReplacingFile::release() {
    unregisterTemporaryFile(cleanupSlot_);
    cleanupSlot_ = -1;
    finalPath_.clear();
    temporaryPath_.clear();
}

}  // namespace zem
