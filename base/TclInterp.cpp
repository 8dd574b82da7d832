// TclInterp: the binding's interpreter and the creation of the program's interpreters.
#include "base/TclInterp.h"

#include "base/TclEnvMirror.h"

#include <tcl.h>

namespace {

Tcl_Interp*& bindingInterp() {
    static Tcl_Interp* interpreter = nullptr;
    return interpreter;
}

}  // namespace

void initialiseTcl() {
    // The static's initialiser runs Tcl_FindExecutable on the first call only; later calls do
    // nothing.
    static const bool initialised = [] {
        Tcl_FindExecutable(nullptr);
        return true;
    }();
    (void)initialised;
}

KlbTclGlobs::~KlbTclGlobs() = default;

Tcl_Interp* KlbTclGlobs::interp() {
    return bindingInterp();
}

// Stores the pointer alone: an interpreter set earlier is not deleted, and objects made before the
// change keep their commands in it.
void KlbTclGlobs::setInterp(Tcl_Interp* interpreter) {
    bindingInterp() = interpreter;
}

Tcl_Interp* createTclInterp() {
    initialiseTcl();
    Tcl_Interp* interpreter = Tcl_CreateInterp();
    // Attached before the interpreter is handed out, so the caller's first script already sees the
    // mirrored env array.
    TclEnvMirror::attach(interpreter);
    return interpreter;
}

void deleteTclInterp(Tcl_Interp* interpreter) {
    if (interpreter != nullptr) Tcl_DeleteInterp(interpreter);
}
