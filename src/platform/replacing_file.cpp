// The host-neutral part of ReplacingFile: the temporary files' names, moving,
// committing and abandoning. Making the temporary file and putting it in place are the
// host's (posix/ and windows/replacing_file.cpp).
#include "platform/replacing_file.hpp"

#include <limits>
#include <utility>

#include "platform/file.hpp"
#include "platform/file_identity.hpp"
#include "platform/interrupt_cleanup.hpp"

namespace zem {

namespace {

constexpr std::string_view kTemporaryEnd = ".tmp";
// Digits of the largest process number a temporary file's name carries (2^32 - 1).
constexpr std::size_t kMaxProcessDigits = 10;

// A decimal number as temporaryFileName writes it: digits, no leading zero.
std::optional<std::uint64_t> plainNumber(std::string_view digits) {
    // A leading zero is refused so that each number has one spelling, while "0" alone passes
    // because counters start there. Ten digits reach at most 9999999999, so the loop below cannot
    // overflow 64 bits; the caller checks the narrower ranges.
    if (digits.empty() || digits.size() > kMaxProcessDigits || (digits.size() > 1 && digits.front() == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    return value;
}

// True when both paths name regular files of the same bytes; the files are closed again.
bool sameRegularFiles(const std::string& first, const std::string& second) {
    InputFile a = openRegularFile(first);
    InputFile b = openRegularFile(second);
    return a && b && sameBytes(a.file, b.file);
}

}  // namespace

std::string temporaryFileName(std::string_view outputName, std::uint64_t process, unsigned counter) {
    std::string name(".");
    name.append(outputName).append(".").append(std::to_string(process));
    name.append("-").append(std::to_string(counter)).append(kTemporaryEnd);
    return name;
}

std::optional<std::uint64_t> temporaryFileOwner(std::string_view fileName, std::string_view outputName) {
    const std::size_t prefixSize = outputName.size() + 2;  // "." name "."
    // The size test comes first: it keeps the later indexing in bounds and leaves at least one
    // character between prefix and ending. For output "a.txt" the prefix is 7 long, so
    // ".a.txt.12-0.tmp" (15) leaves the 4 characters "12-0" as the tag.
    if (fileName.size() <= prefixSize + kTemporaryEnd.size() || fileName.front() != '.' ||
        fileName.substr(1, outputName.size()) != outputName || fileName[prefixSize - 1] != '.' ||
        !fileName.ends_with(kTemporaryEnd)) {
        return std::nullopt;
    }
    const std::string_view tag = fileName.substr(prefixSize, fileName.size() - prefixSize - kTemporaryEnd.size());
    const std::size_t dash = tag.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    // The tag splits at its first dash; a second one falls into the counter part, where
    // plainNumber refuses it.
    const std::optional<std::uint64_t> process = plainNumber(tag.substr(0, dash));
    const std::optional<std::uint64_t> counter = plainNumber(tag.substr(dash + 1));
    // Ten digits can still exceed 32 bits, hence the upper limits. Zero names no single process:
    // POSIX kill() takes it as the caller's whole process group.
    if (!process || !counter || *process == 0 || *process > std::numeric_limits<std::uint32_t>::max() ||
        *counter > std::numeric_limits<unsigned>::max()) {
        return std::nullopt;
    }
    return process;
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : finalPath_(std::move(other.finalPath_)),
      temporaryPath_(std::move(other.temporaryPath_)),
      file_(std::move(other.file_)),
      cleanupSlot_(std::exchange(other.cleanupSlot_, -1)) {
    // A moved-from string may keep its text. An empty finalPath_ marks an object without an
    // output, so clearing it stops the other's destructor from removing the temporary file that
    // now belongs here.
    other.finalPath_.clear();
    other.temporaryPath_.clear();
}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
    if (this != &other) {
        // The output held so far is given up first; otherwise its temporary file would stay behind
        // with its cleanup slot taken.
        abandon();
        finalPath_ = std::exchange(other.finalPath_, std::string());
        temporaryPath_ = std::exchange(other.temporaryPath_, std::string());
        file_ = std::move(other.file_);
        cleanupSlot_ = std::exchange(other.cleanupSlot_, -1);
    }
    return *this;
}

void ReplacingFile::removeOutput(const std::string& hostPath) {
    const std::string target = followLinks(hostPath);
    if (identifyFile(target).kind == FileKind::Regular) {
        removeTemporary(target);
    }
}

bool ReplacingFile::commit() {
    // Empty also after an earlier commit() or abandon(), so a second commit() reports false.
    if (finalPath_.empty()) {
        return false;
    }
    file_.close();
    bool placed = true;
    // An output written in place has no temporary path: nothing is renamed and it counts as
    // placed.
    if (!temporaryPath_.empty() && !placeTemporary(temporaryPath_, finalPath_)) {
        removeTemporary(temporaryPath_);
        placed = false;
    } else {
        interruptForTest(InterruptMoment::Commit);
    }
    // The slot is let go only after the rename or removal, so an interruption before that still
    // finds the temporary file registered.
    release();
    return placed;
}

bool ReplacingFile::commitIfChanged() {
    if (!finalPath_.empty() && !temporaryPath_.empty()) {
        file_.close();
        // The stream is closed first so that the comparison reads the complete file. If either
        // file cannot be opened as a regular file, they count as different and commit() follows.
        if (sameRegularFiles(temporaryPath_, finalPath_)) {
            abandon();
            return true;
        }
    }
    return commit();
}

void ReplacingFile::abandon() {
    // Makes the destructor harmless after a commit() or a move.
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
