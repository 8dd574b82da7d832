// Safe points of a conversion run: the places between two units of work (a dump row, a table,
// a project, a file deleted at the end) where the run may be ended without leaving a unit half
// done. The program installs what happens there (stratmig ends its run once a stop signal was
// recorded, convert/app/RunSignals.h); without an action a safe point does nothing.
// Single-threaded.
#pragma once

using SafePointAction = void (*)();

// Installs action (null: none); answers the former one.
SafePointAction setSafePointAction(SafePointAction action);
// Runs the installed action, if any. The action may end the process.
void safePoint();
