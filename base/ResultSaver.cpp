// ResultSaver: a Tcl interpreter state kept across a nested evaluation, with the collector
// suspended while it holds a result.
#include "base/ResultSaver.h"

#include "base/TclGC.h"

#include <tcl.h>

// Pairs each collector suspension made by save() with one resume in release(), which both
// restore() and discard() reach only from kSaved. That makes repeated discards harmless, including
// this one after a restore.
ResultSaver::~ResultSaver() {
    discard();
}

void ResultSaver::save(Tcl_Interp* interpreter) {
    discard();
    interp_ = interpreter;
    // interp_ is already set, so restore() can clear whatever the nested evaluation left as
    // result.
    if (interpreter == nullptr || Tcl_GetCharLength(Tcl_GetObjResult(interpreter)) == 0) {
        kind_ = kEmpty;
        return;
    }
    GarbageCollector::instance().suspend();
    state_ = Tcl_SaveInterpState(interpreter, TCL_OK);
    kind_ = kSaved;
}

void ResultSaver::restore() {
    if (kind_ == kSaved) {
        // Tcl frees the state here, so it must not be discarded afterwards.
        Tcl_RestoreInterpState(interp_, state_);
        state_ = nullptr;
        release();
        return;
    }
    if (interp_ != nullptr && Tcl_GetCharLength(Tcl_GetObjResult(interp_)) != 0) {
        Tcl_ResetResult(interp_);
    }
}

void ResultSaver::discard() {
    if (kind_ != kSaved) return;
    Tcl_DiscardInterpState(state_);
    state_ = nullptr;
    release();
}

void ResultSaver::release() {
    kind_ = kEmpty;
    GarbageCollector::instance().resume();
}
