// POSIX form of the outputs written whole: the temporary file made with
// open(O_CREAT | O_EXCL), given the replaced file's permissions and owner, put in place
// with rename(2).
#include "platform/replacing_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// A temporary name beside `finalPath`: hidden, with the process and a counter in it.
std::string temporaryNameFor(const std::string& finalPath) {
    static unsigned counter = 0;
    const std::size_t slash = finalPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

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

}  // namespace zem
