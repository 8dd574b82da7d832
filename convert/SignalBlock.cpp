// Blocking SIGINT and SIGTERM around the write sequences of the edit-history program.
// See convert/SignalBlock.h.
#include "convert/SignalBlock.h"

#include "convert/FscRun.h"

#include <csignal>

namespace {

bool signalsBlocked = false;
sigset_t formerMask;

}  // namespace

void holdSignals() {
    if (signalsBlocked) return;
    // The module reset releases whatever a failed module left held.
    fscOnModuleReset(releaseSignals);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &blocked, &formerMask) == 0) signalsBlocked = true;
}

void releaseSignals() {
    if (!signalsBlocked) return;
    signalsBlocked = false;
    sigprocmask(SIG_SETMASK, &formerMask, nullptr);
}

bool signalsHeld() { return signalsBlocked; }
