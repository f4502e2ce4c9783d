#include "platform/interrupt_cleanup.hpp"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace zem {

namespace {

static_assert(sizeof(sigset_t) <= 128, "the shield keeps a sigset_t in its own bytes");

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct TemporarySlot {
    volatile std::sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};

TemporarySlot temporarySlots[kMaxTemporaryFiles];

extern "C" void removeTemporariesAndRaise(int signalNumber) {
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.used != 0) {
            ::unlink(slot.path);
        }
    }
    // The handler was installed with SA_RESETHAND: the signal, blocked while the
    // handler runs, now acts with its default action once the handler returns.
    ::raise(signalNumber);
}

bool ignoredAtStart(int signalNumber) {
    struct sigaction current {};
    return ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

sigset_t interruptSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : kInterruptSignals) {
        sigaddset(&set, signalNumber);
    }
    return set;
}

}  // namespace

void installInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndRaise;
    action.sa_flags = SA_RESETHAND;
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
}

int registerTemporaryFile(std::string_view hostPath) {
    if (hostPath.size() >= PATH_MAX) {
        return -1;
    }
    for (int slot = 0; slot < kMaxTemporaryFiles; ++slot) {
        TemporarySlot& entry = temporarySlots[slot];
        if (entry.used == 0) {
            std::memcpy(entry.path, hostPath.data(), hostPath.size());
            entry.path[hostPath.size()] = '\0';
            // The path is complete before the handler can see the slot in use.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            entry.used = 1;
            return slot;
        }
    }
    return -1;
}

void unregisterTemporaryFile(int slot) {
    if (slot >= 0 && slot < kMaxTemporaryFiles) {
        temporarySlots[slot].used = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
}

InterruptShield::InterruptShield() : saved_{} {
    const sigset_t set = interruptSignalSet();
    sigset_t previous;
    sigemptyset(&previous);
    ::sigprocmask(SIG_BLOCK, &set, &previous);
    std::memcpy(saved_, &previous, sizeof previous);
}

InterruptShield::~InterruptShield() {
    sigset_t previous;
    std::memcpy(&previous, saved_, sizeof previous);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace zem
