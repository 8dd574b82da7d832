// RunSignals: how a stop signal (SIGINT, SIGTERM, SIGHUP) ends a conversion run.
//
// The handler only records the first signal. The run looks at the record at its safe points
// (convert/SafePoint.h) and then ends through its common exit path: the stop is pushed on the
// error stack as one message naming the signal and what the database file now is (before the
// run made it, ERROR 195142: not there, the repository as it was; before the conversion was
// complete, ERROR 195060: partial, to be erased with dberase before a new run under that
// name; after it, ERROR 195061: complete, the 6.1 files not yet removed to be deleted by hand
// or by a rerun), the exit prints its stack and banner, and endProcess ends
// the process by the recorded signal itself (its default action restored, the signal raised),
// so that a calling shell sees 128 + the signal's number. A second stop signal while the
// first is recorded ends the process at once, by that signal.
//
// A run that waits for a peer's reply does not come to a safe point while the peer is silent
// (a stand-in stopped with SIGSTOP answers nothing, and the wait has no limit). So the ORB's
// waits ask RunSignals (orb/ORB_Scheduler.h's wait hook) at least every half second and at
// once after a signal: before the exit began, a recorded signal ends the run right there as
// at a safe point (the run's own error stack current again, then the safe-point action), and
// the exit then calls no peer, since the one that went silent would not answer it either.
// During the exit's own calls, a wait is given up when the signal came after the exit began;
// one that came before lets them wait as always (a second signal still ends the process).
//
// The edit-history program's held windows (convert/SignalBlock.h) block SIGINT and SIGTERM
// for a write sequence; a signal that arrives then is recorded when the window closes.
// Main thread only, apart from the handler.
#pragma once

#include "base/String.h"

class RunSignals {
public:
    // Installs the handler for the three signals (SA_RESTART, so that a blocked read or
    // write goes on) and the ORB's wait hook, and forgets any earlier record and exit. The
    // error stack current now is the run's.
    static void install();

    // The recorded signal, 0 when none.
    static int pending();
    // From now on the database is complete (the success line was printed).
    static void setConverted();
    // Whether setConverted was called.
    static bool converted();
    // The run's exit began: from now on a wait no longer ends the run.
    static void beginExit();
    // Whether the stop was taken while a peer did not answer: the exit then calls no peer.
    static bool stoppedWhileWaiting();

    // With a recorded signal not yet named: pushes ERROR 195142 when databaseMade is false,
    // else 195060 or 195061 (the signal's name and number, databaseFile), and answers true;
    // false otherwise.
    static bool pushStop(const String& databaseFile, bool databaseMade);
    // Ends the process: with a recorded signal by that signal (default action restored,
    // unblocked, raised); otherwise std::exit(code).
    [[noreturn]] static void endProcess(int code);

    // "SIGINT", "SIGTERM", "SIGHUP", else "signal N".
    static String nameOf(int signalNumber);
};
