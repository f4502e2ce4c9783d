// POSIX form of the outputs written whole: the temporary file made with
// open(O_CREAT | O_EXCL), given the replaced file's permissions and owner, put in place
// with rename(2). A temporary file whose process kill(pid, 0) no longer finds (ESRCH)
// is stale.
#include "platform/replacing_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "platform/file_identity.hpp"
#include "platform/interrupt_cleanup.hpp"

namespace zem {

namespace {

// Names tried for a temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;
// Permissions of a new file before the umask, as the C library's fopen uses.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;

// A path split into its folder (empty, or ending in '/') and its name.
struct FolderAndName {
    std::string folder;
    std::string name;
};

FolderAndName splitFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A temporary name beside `finalPath`: hidden, with the process and a counter in it.
std::string temporaryNameFor(const std::string& finalPath) {
    static unsigned counter = 0;
    const FolderAndName parts = splitFolder(finalPath);
    return parts.folder + temporaryFileName(parts.name, static_cast<std::uint64_t>(::getpid()), counter++);
}

// Whether the process numbered `process` no longer runs. One of another user still
// runs (EPERM), and so does this one.
bool processGone(std::uint64_t process) {
    if (process > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) {
        return false;
    }
    const auto pid = static_cast<pid_t>(process);
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// Gives a new temporary file the permissions and owner of the file it will replace.
void copyOwnership(int descriptor, const struct stat& existing) {
    ::fchmod(descriptor, existing.st_mode & kPermissionBits);
    if (::fchown(descriptor, existing.st_uid, existing.st_gid) != 0) {
        // Only the owner's own files can be given away: the new file keeps ours.
    }
}

}  // namespace

ReplacingFile ReplacingFile::create(const std::string& hostPath) {
    ReplacingFile out;
    const std::string finalPath = followLinks(hostPath);
    if (finalPath.empty() || finalPath.back() == '/') {
        return out;  // names no file
    }
    struct stat existing {};
    const bool exists = ::stat(finalPath.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return out;
    }
    if (exists && ::access(finalPath.c_str(), W_OK) != 0) {
        return out;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        out.file_ = File(std::fopen(finalPath.c_str(), "wb"));
        if (out.file_) {
            out.finalPath_ = finalPath;
        }
        return out;
    }
    removeStaleTemporaries(finalPath);
    for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string temporary = temporaryNameFor(finalPath);
        const int slot = registerTemporaryFile(temporary);
        if (slot < 0) {
            return out;
        }
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (descriptor < 0) {
            unregisterTemporaryFile(slot);
            if (errno == EEXIST) {
                continue;
            }
            return out;
        }
        if (exists) {
            copyOwnership(descriptor, existing);
        }
        std::FILE* stream = ::fdopen(descriptor, "wb");
        if (stream == nullptr) {
            ::close(descriptor);
            ::unlink(temporary.c_str());
            unregisterTemporaryFile(slot);
            return out;
        }
        out.file_ = File(stream);
        out.finalPath_ = finalPath;
        out.temporaryPath_ = temporary;
        out.cleanupSlot_ = slot;
        return out;
    }
    return out;
}

bool ReplacingFile::placeTemporary(const std::string& temporaryPath, const std::string& finalPath) {
    return ::rename(temporaryPath.c_str(), finalPath.c_str()) == 0;
}

void ReplacingFile::removeTemporary(const std::string& temporaryPath) {
    ::unlink(temporaryPath.c_str());
}

void ReplacingFile::removeStaleTemporaries(const std::string& finalPath) {
    const FolderAndName parts = splitFolder(finalPath);
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir(parts.folder.empty() ? "." : parts.folder.c_str()));
    if (!folder) {
        return;
    }
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::optional<std::uint64_t> owner = temporaryFileOwner(entry->d_name, parts.name);
        if (!owner || !processGone(*owner)) {
            continue;
        }
        const std::string path = parts.folder + entry->d_name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            ::unlink(path.c_str());
        }
    }
}

}  // namespace zem
