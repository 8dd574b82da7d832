// TclExHdlr: an error stack whose printing goes into Tcl instead of the log stream.
//
// An application that wants its scripts to receive every printed error stack installs one
// as the process-wide stack (ExceptionHandler::setInstance). With a binding interpreter
// (base/TclInterp.h) print sets that interpreter's result and error code from the stack
// (errorStackToTcl, base/TclError.h) and leaves the stack unchanged; without one it prints on
// the log stream like any error stack. stratmig does not install one.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/TclInterp.h"

class TclExHdlr : public ExceptionHandler, public KlbTclGlobs {
public:
    TclExHdlr();
    ~TclExHdlr() override;

    void print() const override;
};
