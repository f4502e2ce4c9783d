#include "platform/file_watcher.hpp"

#include <algorithm>
#include <cassert>

#include "platform/file_identity.hpp"
#include "platform/path.hpp"

namespace zem {

namespace {

// The folder (with its drive, "." when the path has none) and the name of a path.
struct FolderAndName {
    std::string folder;
    std::string name;
};

FolderAndName splitFolder(const std::string& path) {
    const PathParts parts = splitPath(path);
    std::string folder = parts.drive + parts.directory;
    return {folder.empty() ? std::string(".") : std::move(folder), parts.name + parts.extension};
}

// Where a change to `path` shows: its folder, or the nearest existing folder above
// it with the name of the first missing one; with that folder's identity.
struct WatchPlace {
    FolderAndName place;
    FileIdentity identity;
};

WatchPlace watchPlace(const std::string& path) {
    FolderAndName place = splitFolder(path);
    for (;;) {
        FileIdentity identity = identifyFile(place.folder);
        if (identity.kind == FileKind::Directory || place.folder == "." || !endsWithSeparator(place.folder)) {
            return {std::move(place), std::move(identity)};
        }
        std::string above = place.folder;
        above.pop_back();  // the separator: one byte in every coding
        if (above.empty() || above.back() == ':') {
            return {std::move(place), std::move(identity)};  // the root or a drive: nothing above to watch
        }
        place = splitFolder(above);
    }
}

void addPlace(std::vector<WatchedFolder>& folders, std::vector<FileIdentity>& identities, WatchPlace where) {
    FolderAndName& place = where.place;
    if (place.name.empty() || where.identity.kind != FileKind::Directory) {
        return;  // nothing to watch it through
    }
    for (std::size_t n = 0; n < folders.size(); ++n) {
        if (sameFile(identities[n], where.identity)) {
            std::vector<std::string>& names = folders[n].names;
            if (std::find(names.begin(), names.end(), place.name) == names.end()) {
                names.push_back(std::move(place.name));
            }
            return;
        }
    }
    folders.push_back({std::move(place.folder), {std::move(place.name)}});
    identities.push_back(std::move(where.identity));
}

}  // namespace

std::vector<WatchedFolder> watchedFolders(std::span<const std::string> hostPaths) {
    std::vector<WatchedFolder> folders;
    std::vector<FileIdentity> identities;  // of each folder, for spellings of one folder
    for (const std::string& path : hostPaths) {
        addPlace(folders, identities, watchPlace(path));
        const std::string target = followLinks(path);
        if (target != path) {
            addPlace(folders, identities, watchPlace(target));
        }
    }
    return folders;
}

bool FileWatcher::watch(std::span<const std::string> hostPaths) {
    return watchFolders(watchedFolders(hostPaths));
}

WatchResult FileWatcher::waitForChange(std::chrono::milliseconds settle) {
    std::optional<std::chrono::milliseconds> timeout;  // none until the first change
    for (;;) {
        switch (waitOnce(timeout)) {
            case Wait::Changed:
                timeout = settle;
                break;
            case Wait::TimedOut:
                assert(timeout.has_value());
                return WatchResult::Changed;
            case Wait::Interrupted:
                return WatchResult::Interrupted;
            case Wait::Failed:
                return WatchResult::Failed;
        }
    }
}

}  // namespace zem
