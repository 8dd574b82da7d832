// Keeping interrupts away from the edit-history program's write sequences.
//
// While a storing action rewrites a history (append, position table, renames, header) an
// interrupt (SIGINT) or a termination request (SIGTERM) must not cut the sequence short.
// holdSignals blocks both with sigprocmask, keeping the former mask; releaseSignals puts the
// former mask back, and a signal that arrived meanwhile is delivered then. The per-module
// reset of the program (fscCleanup, convert/FscRun.h) releases them too, so a module that
// ends with a fatal error never leaves them blocked.
//
// SignalBlock holds the signals for one scope. Single-threaded, like the program.
#pragma once

// Blocks SIGINT and SIGTERM; nothing when they are already held by this program.
void holdSignals();
// Restores the mask kept by holdSignals; nothing when nothing is held.
void releaseSignals();
// Whether holdSignals is in effect.
bool signalsHeld();

// Holds the signals from construction to destruction.
class SignalBlock {
public:
    SignalBlock() { holdSignals(); }
    ~SignalBlock() { releaseSignals(); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
};
