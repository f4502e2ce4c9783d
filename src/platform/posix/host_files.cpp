// POSIX form of the host files: "\" becomes "/", the bytes are the name as they are,
// and streams never translate.
#include "platform/host_files.hpp"

#include <string>

#include "platform/path.hpp"
#include "platform/sjis.hpp"

namespace zem {

std::string hostPath(std::string_view path) {
    std::string out(path);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t len = sjisCharLength(out, pos);
        if (len == 1 && out[pos] == '\\') {
            out[pos] = '/';
        }
        pos += len;
    }
    return out;
}

std::FILE* openHostFile(std::string_view path, FileAccess access) {
    const std::string host = hostPath(path);
    return std::fopen(host.c_str(), access == FileAccess::Read ? "rb" : "wb");
}

bool removeHostFile(std::string_view path) {
    const std::string host = hostPath(path);
    return std::remove(host.c_str()) == 0;
}

void useBinaryStandardStreams() {}

}  // namespace zem
