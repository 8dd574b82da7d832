// TclInterp: the Tcl interpreters of the program.
//
// KlbTclGlobs holds the one interpreter of the Tcl class binding. It is null until an
// application that uses the binding creates its interpreter and stores it here; stratmig
// never does, so every conversion that reports "into the binding's interpreter" does nothing
// there. The SQL templates create interpreters of their own with createTclInterp.
//
// Interpreters are made without Tcl's start-up script (no Tcl_Init): they have Tcl's built-in
// commands only. Their env array mirrors the process environment both ways through
// base/TclEnvMirror.h.
//
// Single-threaded: an interpreter is used only by the thread that made it.
#pragma once

struct Tcl_Interp;

// Tcl's result codes, for code that does not include <tcl.h>.
constexpr int kTclOk = 0;
constexpr int kTclError = 1;

class KlbTclGlobs {
public:
    virtual ~KlbTclGlobs();

    // The binding's interpreter, or null while none is set.
    static Tcl_Interp* interp();
    // Makes interpreter (not owned; null: none) the binding's interpreter.
    static void setInterp(Tcl_Interp* interpreter);
};

// Sets up the Tcl library for this process (encodings, thread data) when it is not yet set
// up. Code that calls Tcl without an interpreter of its own calls this first.
void initialiseTcl();

// A new interpreter whose env array mirrors the process environment; the caller deletes it
// with deleteTclInterp.
Tcl_Interp* createTclInterp();
// Deletes an interpreter made by createTclInterp (Tcl defers it while the interpreter is in
// use). A null interpreter is ignored.
void deleteTclInterp(Tcl_Interp* interpreter);
