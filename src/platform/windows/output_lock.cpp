// Windows form of the output lock: a named mutex whose name is derived from the
// folder's volume serial number and file index, so every spelling of one folder
// (short names, another case, a mapped drive) takes the same lock and nothing is left
// on disk. A mutex abandoned by a process that ended is taken over.
#include "platform/output_lock.hpp"

#include <windows.h>

#include <string>

#include "platform/file_identity.hpp"
#include "platform/sjis.hpp"

namespace zem {

std::string folderOfHostPath(const std::string& hostPath) {
    const std::size_t separator = findLastSeparator(hostPath, "\\/", hostTextCoding(hostPath));
    if (separator == std::string::npos) {
        return hostPath.size() >= 2 && hostPath[1] == ':' ? hostPath.substr(0, 2) + "." : ".";
    }
    return separator == 0 ? hostPath.substr(0, 1) : hostPath.substr(0, separator + 1);
}

OutputLock::OutputLock(const std::string& hostPath) {
    const FileIdentity folder = identifyFile(folderOfHostPath(hostPath));
    if (folder.kind != FileKind::Directory) {
        return;
    }
    const std::string name = "Local\\zem-outputs-" + std::to_string(folder.device) + "-" + std::to_string(folder.inode);
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        return;
    }
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return;
    }
    handle_ = reinterpret_cast<long long>(mutex);
}

OutputLock::~OutputLock() {
    if (held()) {
        const auto mutex = reinterpret_cast<HANDLE>(handle_);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
}

}  // namespace zem
