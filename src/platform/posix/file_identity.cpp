// POSIX form of the file identity: stat(2) for device and inode, realpath(3) and
// readlink(2) for the normalised path of a file not there yet.
#include "platform/file_identity.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace zem {

namespace {

// Links followed at most, as the kernel does, before a chain counts as a loop.
constexpr int kMaxLinkDepth = 40;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string currentFolder() {
    std::vector<char> buffer(PATH_MAX);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return "/";
    }
    return std::string(buffer.data());
}

// An absolute path with empty parts, "." and ".." removed, by its text alone.
std::string lexicallyNormal(const std::string& path) {
    const std::string absolute = !path.empty() && path.front() == '/' ? path : currentFolder() + "/" + path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos) {
            end = absolute.size();
        }
        const std::string part = absolute.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) {
        out += "/" + part;
    }
    return out.empty() ? "/" : out;
}

// The folder resolved by the host where it exists, else by its text.
std::string normalisedFolder(const std::string& folder) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : lexicallyNormal(folder);
}

}  // namespace

std::string followLinks(const std::string& hostPath) {
    std::string path = hostPath;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t length = ::readlink(path.c_str(), text.data(), PATH_MAX);
        if (length <= 0) {
            return path;
        }
        const std::string target(text.data(), static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    return path;
}

FileIdentity identifyFile(const std::string& hostPath) {
    FileIdentity identity;
    struct stat info {};
    if (::stat(hostPath.c_str(), &info) == 0) {
        identity.kind = S_ISREG(info.st_mode)   ? FileKind::Regular
                        : S_ISDIR(info.st_mode) ? FileKind::Directory
                                                : FileKind::Other;
        identity.device = static_cast<std::uint64_t>(info.st_dev);
        identity.inode = static_cast<std::uint64_t>(info.st_ino);
    }
    const std::string target = followLinks(hostPath);
    const std::string folder = normalisedFolder(folderOf(target));
    identity.normalisedPath = (folder == "/" ? "" : folder) + "/" + nameOf(target);
    return identity;
}

}  // namespace zem
