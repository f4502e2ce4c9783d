// POSIX form of the file watcher: one inotify descriptor; a watch per folder for the
// events that change a name's file (written, closed after writing, attributes,
// created, deleted, renamed from or to), and for the folder itself going away. The
// wait is ppoll with the interrupting signals open only while it sleeps, so an
// interrupt between two looks at interruptRequested() still ends it.
#include "platform/file_watcher.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <map>

#include "platform/file.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/posix/interrupt_signals.hpp"

namespace zem {

namespace {

constexpr std::uint32_t kWatchedEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                         IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Events about the watched folder itself: what it held may have changed.
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW;

// The interrupting signals blocked while it lives; `open` is the mask they were
// blocked from, which ppoll waits under.
struct InterruptsHeld {
    sigset_t open;
    InterruptsHeld() : open(blockInterruptSignals()) {}
    ~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &open, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

timespec timespecOf(std::chrono::nanoseconds span) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return timespec{static_cast<std::time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

}  // namespace

struct FileWatcher::HostState {
    int descriptor = -1;                            // the inotify instance
    std::map<int, std::vector<std::string>> names;  // the names that count, by watch

    HostState() : descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~HostState() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;

    bool counts(const inotify_event& event) const {
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            return true;  // events were lost: any of them may have counted
        }
        const auto watch = names.find(event.wd);
        if (watch == names.end()) {
            return false;  // a folder no longer watched
        }
        if ((event.mask & kFolderEvents) != 0) {
            return true;
        }
        const std::string name = event.len > 0 ? std::string(event.name) : std::string();
        return std::find(watch->second.begin(), watch->second.end(), name) != watch->second.end();
    }
};

FileWatcher::FileWatcher() : host_(std::make_unique<HostState>()) {
    if (host_->descriptor < 0) {
        failureReason_ = errnoText(errno);
    }
}

FileWatcher::~FileWatcher() = default;

bool FileWatcher::watchFolders(const std::vector<WatchedFolder>& folders) {
    if (host_->descriptor < 0) {
        return false;
    }
    std::map<int, std::vector<std::string>> next;
    for (const WatchedFolder& folder : folders) {
        // A folder already watched keeps its watch (and the events it queued).
        const int watch = ::inotify_add_watch(host_->descriptor, folder.path.c_str(), kWatchedEvents);
        if (watch < 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                continue;  // gone since it was looked at: the next run looks again
            }
            failureReason_ = folder.path + ": " + errnoText(errno);
            return false;
        }
        std::vector<std::string>& names = next[watch];
        names.insert(names.end(), folder.names.begin(), folder.names.end());
    }
    for (const auto& [watch, names] : host_->names) {
        if (next.find(watch) == next.end()) {
            ::inotify_rm_watch(host_->descriptor, watch);
        }
    }
    host_->names = std::move(next);
    return true;
}

FileWatcher::Wait FileWatcher::waitOnce(std::optional<std::chrono::milliseconds> timeout) {
    if (host_->descriptor < 0) {
        return Wait::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    const InterruptsHeld held;
    alignas(inotify_event) std::array<char, 16384> buffer{};
    for (;;) {
        if (interruptRequested()) {
            return Wait::Interrupted;
        }
        // Everything queued is read, so no old event wakes a later wait.
        bool changed = false;
        ssize_t got = 0;
        while ((got = ::read(host_->descriptor, buffer.data(), buffer.size())) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                changed = changed || host_->counts(*event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (got < 0 && errno != EAGAIN && errno != EINTR) {
            failureReason_ = errnoText(errno);
            return Wait::Failed;
        }
        if (changed) {
            return Wait::Changed;
        }
        timespec remaining{};
        if (timeout) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                return Wait::TimedOut;
            }
            remaining = timespecOf(left);
        }
        pollfd ready{host_->descriptor, POLLIN, 0};
        if (::ppoll(&ready, 1, timeout ? &remaining : nullptr, &held.open) < 0 && errno != EINTR) {
            failureReason_ = errnoText(errno);
            return Wait::Failed;
        }
    }
}

}  // namespace zem
