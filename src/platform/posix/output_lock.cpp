// POSIX form of the output lock: flock(2) on a descriptor of the folder itself, so no
// lock file is left beside the outputs and the lock ends with the process.
#include "platform/output_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace zem {

std::string folderOfHostPath(const std::string& hostPath) {
    const std::size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

OutputLock::OutputLock(const std::string& hostPath) {
    const int descriptor = ::open(folderOfHostPath(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    int locked = -1;
    do {
        locked = ::flock(descriptor, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(descriptor);
        return;
    }
    handle_ = descriptor;
}

OutputLock::~OutputLock() {
    if (held()) {
        ::close(static_cast<int>(handle_));  // closing the descriptor lets go of the lock
    }
}

}  // namespace zem
