// Windows form of the interrupt clean-up: a console control handler
// (SetConsoleCtrlHandler) for Ctrl+C, Ctrl+Break, closing the console, logging off and
// shutting down. The system runs it on a thread of its own: it removes the registered
// temporary files and lets the default handler end the process. The shield is a lock
// the handler takes first, so a group of renames completes before it removes anything;
// once a shield has ended the outputs are settled and the handler lets the process end
// with its own status. Threads need no care here: the handler's thread is the
// system's, whatever the run's threads do.
#include "platform/interrupt_cleanup.hpp"

#include <windows.h>

#include "platform/windows/interrupt_event.hpp"
#include "platform/windows/wide_path.hpp"

namespace zem {

namespace {

// Characters of a registered path, its ending NUL among them.
constexpr int kSlotCharacters = 1024;

struct TemporarySlot {
    volatile LONG used = 0;
    wchar_t path[kSlotCharacters] = {};
};

TemporarySlot temporarySlots[kMaxTemporaryFiles];
SRWLOCK shieldLock = SRWLOCK_INIT;
// Set when an InterruptShield ends, under the lock.
bool outputsSettled = false;
// A repeating process (zem --watch), under the lock: an interrupt that came while the
// outputs were settled, and the status an interrupt during a run ends the process
// with (-1: the system's own).
bool interruptKept = false;
int repeatedRunStatus = -1;
// Set with interruptKept; made by installInterruptCleanup.
HANDLE keptInterruptEvent = nullptr;

BOOL WINAPI removeTemporaries(DWORD /*event*/) {
    // Kept until the process ends: no rename starts after the files are gone.
    AcquireSRWLockExclusive(&shieldLock);
    if (outputsSettled) {
        // Handled: the process ends with the status of its settled outputs (a watcher
        // between runs sees it kept and ends so).
        interruptKept = true;
        SetEvent(keptInterruptEvent);
        ReleaseSRWLockExclusive(&shieldLock);
        return TRUE;
    }
    for (TemporarySlot& slot : temporarySlots) {
        if (InterlockedCompareExchange(&slot.used, 0, 0) != 0) {
            DeleteFileW(slot.path);
        }
    }
    if (repeatedRunStatus >= 0) {
        // A repeated run abandoned: the last completed run's status.
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(repeatedRunStatus));
    }
    return FALSE;  // the next handler, the system's, ends the process
}

}  // namespace

void installInterruptCleanup() {
    // Ctrl+C stays ignored when the parent started zem ignoring it: the system then
    // calls no handler for it.
    keptInterruptEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(removeTemporaries, TRUE);
}

HANDLE interruptEvent() {
    return keptInterruptEvent;
}

bool startRepeatedRun(int completedStatus) {
    AcquireSRWLockExclusive(&shieldLock);
    repeatedRunStatus = completedStatus;
    outputsSettled = false;
    const bool kept = interruptKept;
    ReleaseSRWLockExclusive(&shieldLock);
    return !kept;
}

bool interruptRequested() {
    AcquireSRWLockShared(&shieldLock);
    const bool kept = interruptKept;
    ReleaseSRWLockShared(&shieldLock);
    return kept;
}

int registerTemporaryFile(std::string_view hostPath) {
    for (int slot = 0; slot < kMaxTemporaryFiles; ++slot) {
        TemporarySlot& entry = temporarySlots[slot];
        if (InterlockedCompareExchange(&entry.used, 0, 0) == 0) {
            if (!widePathInto(hostPath, entry.path, kSlotCharacters)) {
                return -1;
            }
            // The path is complete before the handler can see the slot in use.
            InterlockedExchange(&entry.used, 1);
            return slot;
        }
    }
    return -1;
}

void unregisterTemporaryFile(int slot) {
    if (slot >= 0 && slot < kMaxTemporaryFiles) {
        InterlockedExchange(&temporarySlots[slot].used, 0);
    }
}

InterruptShield::InterruptShield() : saved_{} {
    AcquireSRWLockExclusive(&shieldLock);
}

InterruptShield::~InterruptShield() {
    outputsSettled = true;
    ReleaseSRWLockExclusive(&shieldLock);
}

NewThreadsWithoutInterrupts::NewThreadsWithoutInterrupts() : saved_{} {}

NewThreadsWithoutInterrupts::~NewThreadsWithoutInterrupts() = default;

void interruptForTest(InterruptMoment /*moment*/) {}

}  // namespace zem
