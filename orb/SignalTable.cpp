// The process-wide signal table and its catcher (see orb/SignalTable.h).
#include "orb/SignalTable.h"

#include "orb/Event_Handler.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

namespace {

constexpr int kSignalCount = NSIG;

// The signals raised by a faulting instruction, which keep their system action.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The table entries and the actions that routing replaced.
struct Entry {
    Event_Handler* handler = nullptr;
    bool routed = false;
    struct sigaction former {};
};

Entry& entry(int signalNumber) {
    static Entry* entries = new Entry[kSignalCount];
    return entries[signalNumber];
}

// Shared with the catcher: lock-free atomics are async-signal-safe. Static storage starts at
// zero, so nothing is pending and there is no wake-up descriptor until one is set.
std::atomic<int> pendingSignals[kSignalCount];
std::atomic<int> anyPending;
std::atomic<int> wakeDescriptor{-1};

bool isFaultSignal(int signalNumber) {
    for (int fault : kFaultSignals) {
        if (fault == signalNumber) return true;
    }
    return false;
}

// Routes the signal to the catcher, keeping the former action. 0 or -1.
int route(int signalNumber) {
    Entry& e = entry(signalNumber);
    if (e.routed || isFaultSignal(signalNumber)) return 0;
    struct sigaction action {};
    action.sa_handler = &SignalTable::catcher;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(signalNumber, &action, &e.former) != 0) return -1;
    e.routed = true;
    return 0;
}

void withdraw(int signalNumber) {
    Entry& e = entry(signalNumber);
    if (!e.routed) return;
    sigaction(signalNumber, &e.former, nullptr);
    e.routed = false;
}

}  // namespace

bool SignalTable::isValid(int signalNumber) {
    return signalNumber >= 1 && signalNumber < kSignalCount;
}

int SignalTable::install(int signalNumber, Event_Handler* handler, Event_Handler** previous) {
    if (!isValid(signalNumber)) return -1;
    if (handler == nullptr) {
        if (previous != nullptr) *previous = entry(signalNumber).handler;
        return remove(signalNumber);
    }
    if (route(signalNumber) != 0) return -1;
    Entry& e = entry(signalNumber);
    if (previous != nullptr) *previous = e.handler;
    e.handler = handler;
    return 0;
}

int SignalTable::remove(int signalNumber) {
    if (!isValid(signalNumber)) return -1;
    entry(signalNumber).handler = nullptr;
    withdraw(signalNumber);
    return 0;
}

Event_Handler* SignalTable::handler(int signalNumber) {
    return isValid(signalNumber) ? entry(signalNumber).handler : nullptr;
}

void SignalTable::setWakeDescriptor(int descriptor) { wakeDescriptor.store(descriptor); }

void SignalTable::forgetWakeDescriptor(int descriptor) {
    int expected = descriptor;
    wakeDescriptor.compare_exchange_strong(expected, -1);
}

int SignalTable::deliverPending() {
    if (anyPending.exchange(0) == 0) return 0;
    int delivered = 0;
    for (int number = 1; number < kSignalCount; ++number) {
        if (pendingSignals[number].exchange(0) == 0) continue;
        Event_Handler* target = entry(number).handler;
        if (target == nullptr) continue;
        ++delivered;
        if (target->signalled(number) < 0) remove(number);
    }
    return delivered;
}

void SignalTable::catcher(int signalNumber) {
    if (!isValid(signalNumber)) return;
    const int savedErrno = errno;
    pendingSignals[signalNumber].store(1);
    anyPending.store(1);
    const int descriptor = wakeDescriptor.load();
    if (descriptor >= 0) {
        const std::uint64_t one = 1;
        const ssize_t written = write(descriptor, &one, sizeof one);
        (void)written;  // a full or closed wake-up channel needs no second wake-up
    }
    errno = savedErrno;
}
