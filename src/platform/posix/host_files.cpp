// POSIX form of the host files: "\" becomes "/", the bytes are the name as they are,
// and streams never translate. A line or path that is valid UTF-8 with a multi-byte
// character is read as UTF-8, as the host writes names; any other as Shift-JIS.
#include "platform/host_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file.hpp"
#include "platform/path.hpp"
#include "platform/sjis.hpp"

namespace zem {

TextCoding hostTextCoding(std::string_view text) {
    return isMultiByteUtf8(text) ? TextCoding::Utf8 : TextCoding::ShiftJis;
}

std::string hostPath(std::string_view path) {
    std::string out(path);
    const TextCoding coding = hostTextCoding(path);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t len = charLength(out, pos, coding);
        if (len == 1 && out[pos] == '\\') {
            out[pos] = '/';
        }
        pos += len;
    }
    return out;
}

std::string joinFolder(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!endsWithSeparator(folder)) {
        joined.push_back('/');
    }
    return joined.append(name);
}

std::FILE* openHostFile(std::string_view path, FileAccess access) {
    const std::string host = hostPath(path);
    return std::fopen(host.c_str(), access == FileAccess::Read ? "rb" : "wb");
}

namespace {

// The descriptor as a stream in blocking mode; null (the descriptor closed) on failure.
std::FILE* blockingStream(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* stream = nullptr;
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        stream = ::fdopen(fd, "rb");
    }
    if (stream == nullptr) {
        ::close(fd);
    }
    return stream;
}

}  // namespace

HostInput openHostRegularFile(std::string_view path) {
    const std::string host = hostPath(path);
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0) {
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        return {nullptr, true};
    }
    // Should the path name a FIFO by the time it is opened, the open does not wait for
    // a writer, and the look at what was opened refuses it.
    const int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {nullptr, true};
    }
    return {blockingStream(fd), false};
}

bool removeHostFile(std::string_view path) {
    const std::string host = hostPath(path);
    return std::remove(host.c_str()) == 0;
}

void startHostWriteback(std::FILE* stream) {
#if defined(__linux__)
    if (stream != nullptr && std::fflush(stream) == 0) {
        // A pipe or device answers with an error, which changes nothing.
        (void)sync_file_range(fileno(stream), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#else
    (void)stream;
#endif
}

std::string lastHostErrorText() {
    return errnoText(errno);
}

void reserveStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int flags = descriptor == STDERR_FILENO ? O_WRONLY : O_RDONLY;
        const int opened = ::open("/dev/null", flags);
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
}

void useBinaryStandardStreams() {}

bool standardStreamsShareATerminal() {
    return ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

}  // namespace zem
