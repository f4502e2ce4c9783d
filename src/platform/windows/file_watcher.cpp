// Windows form of the file watcher: ReadDirectoryChangesW, overlapped, on each
// folder's own handle (kept open while the folder stays watched, so the changes made
// between two waits are buffered by the system), names compared without case as the
// file system does. The wait takes the folders' events and the interrupt event
// together; at most MAXIMUM_WAIT_OBJECTS - 1 folders are waited on.
#include "platform/file_watcher.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/host_files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/windows/interrupt_event.hpp"
#include "platform/windows/wide_path.hpp"

namespace zem {

namespace {

constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                  FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
constexpr std::size_t kMostFolders = MAXIMUM_WAIT_OBJECTS - 1;  // one handle is the interrupt event

bool sameName(const std::wstring& a, const wchar_t* b, std::size_t length) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

// One watched folder: its handle, the read under way and the names that count.
struct FolderWatch {
    std::wstring path;
    std::vector<std::wstring> names;
    HANDLE directory = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    bool reading = false;
    alignas(DWORD) std::array<unsigned char, 32768> changes{};

    explicit FolderWatch(std::wstring folder) : path(std::move(folder)) {
        directory =
            CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~FolderWatch() {
        if (reading) {
            DWORD bytes = 0;
            CancelIoEx(directory, &overlapped);
            GetOverlappedResult(directory, &overlapped, &bytes, TRUE);
        }
        if (directory != INVALID_HANDLE_VALUE) {
            CloseHandle(directory);
        }
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool opened() const { return directory != INVALID_HANDLE_VALUE && event != nullptr; }

    bool startReading() {
        ResetEvent(event);
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
        reading = ReadDirectoryChangesW(directory, changes.data(), static_cast<DWORD>(changes.size()), FALSE,
                                        kWatchedChanges, nullptr, &overlapped, nullptr) != 0;
        return reading;
    }

    // The finished read: whether a name that counts changed (or changes were lost).
    // The next read is started; a folder whose read fails (deleted) counts as changed
    // and is left out of later waits.
    bool takeChanges() {
        DWORD bytes = 0;
        const bool read = GetOverlappedResult(directory, &overlapped, &bytes, FALSE) != 0;
        reading = false;
        if (!read) {
            return true;
        }
        bool changed = bytes == 0;  // the system's buffer overflowed
        for (DWORD at = 0; bytes > 0 && !changed;) {
            const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(changes.data() + at);
            const std::size_t length = change->FileNameLength / sizeof(wchar_t);
            changed = std::any_of(names.begin(), names.end(), [change, length](const std::wstring& name) {
                return sameName(name, change->FileName, length);
            });
            if (change->NextEntryOffset == 0) {
                break;
            }
            at += change->NextEntryOffset;
        }
        startReading();
        return changed;
    }
};

}  // namespace

struct FileWatcher::HostState {
    std::vector<std::unique_ptr<FolderWatch>> folders;
};

FileWatcher::FileWatcher() : host_(std::make_unique<HostState>()) {}

FileWatcher::~FileWatcher() = default;

bool FileWatcher::watchFolders(const std::vector<WatchedFolder>& folders) {
    std::vector<std::unique_ptr<FolderWatch>> next;
    for (const WatchedFolder& folder : folders) {
        if (next.size() == kMostFolders) {
            break;
        }
        std::wstring path = widePath(folder.path);
        auto kept = std::find_if(host_->folders.begin(), host_->folders.end(), [&path](const auto& watch) {
            return watch && watch->reading && sameName(watch->path, path.data(), path.size());
        });
        std::unique_ptr<FolderWatch> watch;
        if (kept != host_->folders.end()) {
            watch = std::move(*kept);  // its buffered changes stay
        } else {
            watch = std::make_unique<FolderWatch>(std::move(path));
            if (!watch->opened() || !watch->startReading()) {
                continue;  // gone since it was looked at: the next run looks again
            }
        }
        watch->names.clear();
        for (const std::string& name : folder.names) {
            watch->names.push_back(widePath(name));
        }
        next.push_back(std::move(watch));
    }
    host_->folders = std::move(next);
    return true;
}

FileWatcher::Wait FileWatcher::waitOnce(std::optional<std::chrono::milliseconds> timeout) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (interruptRequested()) {
            return Wait::Interrupted;
        }
        std::vector<HANDLE> handles;
        std::vector<FolderWatch*> reading;
        for (const auto& watch : host_->folders) {
            if (watch->reading) {
                handles.push_back(watch->event);
                reading.push_back(watch.get());
            }
        }
        if (interruptEvent() != nullptr) {
            handles.push_back(interruptEvent());
        }
        DWORD wait = INFINITE;
        if (timeout) {
            const ULONGLONG passed = GetTickCount64() - start;
            const auto wanted = static_cast<ULONGLONG>(timeout->count());
            if (passed >= wanted) {
                return Wait::TimedOut;
            }
            wait = static_cast<DWORD>(wanted - passed);
        }
        const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, wait);
        if (woken == WAIT_TIMEOUT) {
            return Wait::TimedOut;
        }
        if (woken == WAIT_FAILED) {
            failureReason_ = lastHostErrorText();
            return Wait::Failed;
        }
        const DWORD index = woken - WAIT_OBJECT_0;
        if (index < reading.size() && reading[index]->takeChanges()) {
            return Wait::Changed;
        }
    }
}

}  // namespace zem
