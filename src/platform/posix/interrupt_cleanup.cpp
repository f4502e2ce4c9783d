#include "platform/interrupt_cleanup.hpp"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/posix/interrupt_signals.hpp"

namespace zem {

namespace {

static_assert(sizeof(sigset_t) <= 128, "the shield keeps a sigset_t in its own bytes");
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots without a lock");
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the settled flag without a lock");

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interruptSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : kInterruptSignals) {
        sigaddset(&set, signalNumber);
    }
    return set;
}

// A slot is free, being filled by registerTemporaryFile, or holds a path the handler
// removes.
enum SlotState : int { kFree, kFilling, kHeld };

struct TemporarySlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};

TemporarySlot temporarySlots[kMaxTemporaryFiles];

// Set when an InterruptShield ends: the outputs are settled and the exit status says
// what they are.
std::atomic<bool> outputsSettled{false};

// A repeating process (zem --watch): an interrupt that came while the outputs were
// settled, and the status an interrupt during a run ends the process with (-1: the
// signal's own).
std::atomic<bool> interruptKept{false};
std::atomic<int> repeatedRunStatus{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the status without a lock");

// The moment ZEM_TEST_INTERRUPT names (-1: none, or already reached) and its count.
std::atomic<int> testMoment{-1};
int testSignals = 0;

extern "C" void removeTemporariesAndRaise(int signalNumber) {
    if (outputsSettled.load()) {
        // Dropped: the process ends with the status of its settled outputs (a watcher
        // between runs sees it kept and ends so).
        interruptKept.store(true);
        return;
    }
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.state.load(std::memory_order_acquire) == kHeld) {
            ::unlink(slot.path);
        }
    }
    if (const int status = repeatedRunStatus.load(); status >= 0) {
        ::_exit(status);  // a repeated run abandoned: the last completed run's status
    }
    // Every interrupting signal stays blocked here (the handler's mask) and in the
    // run's other threads, so a second one has waited. Now this one acts with its
    // default action, at once.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signalNumber, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::raise(signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

bool ignoredAtStart(int signalNumber) {
    struct sigaction current {};
    return ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Blocks the interrupting signals in the calling thread; the previous mask into `saved`.
void blockInterrupts(unsigned char* saved) {
    const sigset_t previous = blockInterruptSignals();
    std::memcpy(saved, &previous, sizeof previous);
}

void restoreMask(const unsigned char* saved) {
    sigset_t previous;
    std::memcpy(&previous, saved, sizeof previous);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Reads ZEM_TEST_INTERRUPT: "write" or "commit", optionally "*" and a digit.
void armTestInterrupt() {
    const char* value = std::getenv(kTestInterruptVariable);
    if (value == nullptr) {
        return;
    }
    const std::string_view text(value);
    const std::size_t star = text.find('*');
    const std::string_view moment = text.substr(0, star);
    int count = 1;
    if (star != std::string_view::npos) {
        const std::string_view digits = text.substr(star + 1);
        if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') {
            return;
        }
        count = digits[0] - '0';
    }
    if (moment == "write" || moment == "commit") {
        testSignals = count;
        testMoment = static_cast<int>(moment == "write" ? InterruptMoment::Write : InterruptMoment::Commit);
    }
}

}  // namespace

sigset_t blockInterruptSignals() {
    const sigset_t set = interruptSignalSet();
    sigset_t previous;
    sigemptyset(&previous);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous);
    return previous;
}

void installInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndRaise;
    action.sa_mask = interruptSignalSet();
    for (const int signalNumber : kInterruptSignals) {
        if (!ignoredAtStart(signalNumber)) {
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    armTestInterrupt();
}

int registerTemporaryFile(std::string_view hostPath) {
    if (hostPath.size() >= PATH_MAX) {
        return -1;
    }
    for (int slot = 0; slot < kMaxTemporaryFiles; ++slot) {
        TemporarySlot& entry = temporarySlots[slot];
        int expected = kFree;
        if (entry.state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(entry.path, hostPath.data(), hostPath.size());
            entry.path[hostPath.size()] = '\0';
            // The path is complete before the handler can see the slot held.
            entry.state.store(kHeld, std::memory_order_release);
            return slot;
        }
    }
    return -1;
}

void unregisterTemporaryFile(int slot) {
    if (slot >= 0 && slot < kMaxTemporaryFiles) {
        temporarySlots[slot].state.store(kFree, std::memory_order_release);
    }
}

InterruptShield::InterruptShield() : saved_{} {
    blockInterrupts(saved_);
}

InterruptShield::~InterruptShield() {
    outputsSettled.store(true);
    restoreMask(saved_);  // a signal that waited now finds the outputs settled
}

bool startRepeatedRun(int completedStatus) {
    repeatedRunStatus.store(completedStatus);
    outputsSettled.store(false);
    // An interrupt from here on finds the run unsettled and ends the process itself.
    return !interruptKept.load();
}

bool interruptRequested() {
    return interruptKept.load();
}

NewThreadsWithoutInterrupts::NewThreadsWithoutInterrupts() : saved_{} {
    blockInterrupts(saved_);
}

NewThreadsWithoutInterrupts::~NewThreadsWithoutInterrupts() {
    restoreMask(saved_);
}

void interruptForTest(InterruptMoment moment) {
    const int wanted = static_cast<int>(moment);
    if (testMoment.load(std::memory_order_relaxed) != wanted) {
        return;
    }
    int expected = wanted;
    if (!testMoment.compare_exchange_strong(expected, -1)) {
        return;
    }
    for (int sent = 0; sent < testSignals; ++sent) {
        ::kill(::getpid(), SIGINT);
    }
}

}  // namespace zem
