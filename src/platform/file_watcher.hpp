// Waiting for files to change (zem --watch).
//
// A file is watched through the folder that holds it, so that every way an editor or
// a program changes it is seen: written in place, replaced by a new file renamed over
// it (as many editors save), created where there was none, deleted, touched. A file
// whose folder does not exist yet is watched through the nearest folder above it that
// does, for the name of the first missing folder; a file named through a symbolic link
// is watched at the link and at its target. Changes to other names in those folders
// (a run's own outputs, their temporary files) are passed over.
//
// The host's calls live in posix/file_watcher.cpp (inotify) and
// windows/file_watcher.cpp (ReadDirectoryChangesW); both also end a wait when an
// interrupt comes between runs (interrupt_cleanup.hpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zem {

// A folder to watch (a host path) and the names in it whose changes count.
struct WatchedFolder {
    std::string path;
    std::vector<std::string> names;
};

// The folders that watching `hostPaths` takes, each once (folders compared as files:
// two spellings of one folder are one).
std::vector<WatchedFolder> watchedFolders(std::span<const std::string> hostPaths);

enum class WatchResult : std::uint8_t {
    Changed,      // a watched file changed, and then nothing more for the settling time
    Interrupted,  // an interrupt came (interruptRequested())
    Failed,       // the host could not watch or wait; failureReason() says why
};

class FileWatcher {
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches `hostPaths` from now on, instead of the files watched before. A folder
    // watched before and still needed stays watched throughout, so a change made while
    // the new set was decided (during a run) is still seen. False when the host
    // refuses (failureReason()).
    bool watch(std::span<const std::string> hostPaths);

    // Waits until a watched file changes, then until no further change comes for
    // `settle` (a save in several writes, or several files saved together, gives one
    // result).
    WatchResult waitForChange(std::chrono::milliseconds settle);

    // The host's reason for the last failure.
    const std::string& failureReason() const { return failureReason_; }

private:
    struct HostState;  // the host's descriptors or handles, per host

    // The host's side: watch exactly these folders; wait up to `timeout` (forever
    // without one) for a change to a watched name.
    enum class Wait : std::uint8_t { Changed, TimedOut, Interrupted, Failed };
    bool watchFolders(const std::vector<WatchedFolder>& folders);
    Wait waitOnce(std::optional<std::chrono::milliseconds> timeout);

    std::unique_ptr<HostState> host_;
    std::string failureReason_;
};

}  // namespace zem
