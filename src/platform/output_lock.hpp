// OutputLock: one run at a time puts outputs in place in a folder.
//
// Runs writing the same outputs at once each write their own temporary files; only
// the renames (or, for a failed run, the deletions) that put a run's set of outputs
// in place are done under this lock, so the archive, the symbol file and the
// dependency file left behind always come from one run. The lock is advisory and
// leaves nothing on disk: flock(2) on the folder's own descriptor on POSIX
// (posix/output_lock.cpp), a named mutex derived from the folder's volume and file
// index on Windows (windows/output_lock.cpp). A folder that cannot be locked (it
// cannot be opened, or the host has no such lock) is used without one.
#pragma once

#include <string>

namespace zem {

class OutputLock {
public:
    // Waits until no other run holds the lock of the folder that holds `hostPath`.
    explicit OutputLock(const std::string& hostPath);
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // Whether the lock is held (false only when the folder could not be locked).
    bool held() const { return handle_ != kNoHandle; }

private:
    static constexpr long long kNoHandle = -1;
    long long handle_ = kNoHandle;  // a descriptor (POSIX) or a mutex handle (Windows)
};

// The folder part of a host path ("." when it has none).
std::string folderOfHostPath(const std::string& hostPath);

}  // namespace zem
