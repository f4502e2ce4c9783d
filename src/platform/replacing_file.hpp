// An output that replaces its file whole, or not at all.
//
// The bytes go to a temporary file beside the final name (beside the file a symbolic
// link leads to, so the link keeps pointing at a complete file). commit() renames it
// over the final name, so a reader never sees a half-written file there; abandon()
// removes it and leaves the final name as it was. While it exists the temporary file
// is registered for removal on interruption (interrupt_cleanup.hpp).
//
// The temporary file is named ".NAME.PROCESS-COUNTER.tmp" after the final name, the
// process that makes it and a counter. What a process killed outright (SIGKILL, a
// crash, a power cut) leaves there is removed by the next output of that name: each
// temporary file of that exact form whose process no longer runs.
//
// An existing file that is no regular file (a device such as /dev/null, a pipe) is
// written in place instead: it cannot be replaced, and commit() and abandon() then
// only let go of it. Any text or binary output can be written this way; the caller
// takes the stream, writes, closes it, then commits or abandons. Paths are host
// paths. The host's calls live in posix/ and windows/replacing_file.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.hpp"

namespace zem {

// The name (without folder) of a temporary file for the output named `outputName`.
std::string temporaryFileName(std::string_view outputName, std::uint64_t process, unsigned counter);

// The process that made `fileName` as a temporary file for `outputName` (both without
// folder); nothing when the name is not exactly of the form temporaryFileName makes.
std::optional<std::uint64_t> temporaryFileOwner(std::string_view fileName, std::string_view outputName);

class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&& other) noexcept;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // An output neither committed nor abandoned is abandoned.
    ~ReplacingFile() { abandon(); }

    // Starts an output for `hostPath`. Fails (an empty object) when the final name is
    // a folder, an existing file there may not be written, or no temporary file can
    // be made beside it.
    static ReplacingFile create(const std::string& hostPath);

    explicit operator bool() const { return !finalPath_.empty(); }
    // The stream to write into, handed over once; it must be closed before commit().
    File takeFile() { return std::move(file_); }
    // Puts the written file in place of the final name; false when that failed (the
    // temporary file is then removed and the final name left as it was).
    bool commit();
    // As commit(), unless the final name is a regular file holding the same bytes: then
    // the temporary file is removed and the final file left untouched, its time too, so
    // a build that watches it sees no change.
    bool commitIfChanged();
    // Removes the temporary file; the final name stays as it was.
    void abandon();

    // Deletes the output at `hostPath` as a failed run does: the file a chain of links
    // leads to (the links stay, as when writing), and only a regular file, never a
    // device, a pipe or a folder.
    static void removeOutput(const std::string& hostPath);

    // The file that commit() replaces (the end of a chain of links).
    const std::string& finalPath() const { return finalPath_; }
    // The temporary file, or empty when the output is written in place.
    const std::string& temporaryPath() const { return temporaryPath_; }

private:
    void release();
    // The host's steps (posix/ and windows/replacing_file.cpp): puts the closed
    // temporary file in place of the final name; removes a temporary file; removes the
    // temporary files for `finalPath` whose processes no longer run.
    static bool placeTemporary(const std::string& temporaryPath, const std::string& finalPath);
    static void removeTemporary(const std::string& temporaryPath);
    static void removeStaleTemporaries(const std::string& finalPath);

    std::string finalPath_;
    std::string temporaryPath_;
    File file_;
    int cleanupSlot_ = -1;
};

}  // namespace zem
