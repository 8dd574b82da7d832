// TclEnvMirror: keeps the env array of the program's Tcl interpreters equal to the process
// environment (base/Environ.h), both ways.
//
// attach replaces Tcl's own env binding of an interpreter: the array is built again from the
// process environment and watched by a trace. A script's write of env(name) sets the process
// variable through Environ (so Environ's naming rule applies and its subscribers hear of
// it), and a script's unset removes it. One subscriber on Environ writes every change, from
// wherever it comes, into env of every attached interpreter; a changed name therefore also
// appears under the name Environ stores it by (env(abc) set in a script shows up as
// env(ABC) in every interpreter). The exchange stops because Environ tells nobody about a
// set that does not change the value.
//
// An interpreter leaves the mirror when its env array goes away (when it is deleted, or a
// script unsets env as a whole). Single-threaded.
#pragma once

struct Tcl_Interp;

class TclEnvMirror {
public:
    TclEnvMirror() = delete;

    // Puts interpreter under the mirror (see above). The interpreter must not be attached
    // already.
    static void attach(Tcl_Interp* interpreter);
    // Whether interpreter is under the mirror.
    static bool isAttached(Tcl_Interp* interpreter);
};
